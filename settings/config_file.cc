// Reading the scene configuration file.
#include <cstdio>
#include <string_view>

#include "settings/line_reader.h"
#include "settings/scene_config.h"
#include "settings/text_file.h"

namespace {

// Positions in the keyword list of a config-file line, in the order they are tested.
enum Keyword {
  // The values count up from 0 and must match the places of the words in keywordOf's list; a word
  // added to one needs the same place in the other.
  kGlobalStart,
  kAmbient,
  kProcessFile,
  kFont,
  kGlobalEnd,
  kPositionStart,
  kType,
  kPosition,
  kXMod,
  kYMod,
  kZMod,
  kPositionEnd,
};

// The result is compared with the Keyword values in read, where a line that matches none of them
// falls to the default case.
int keywordOf(const LineReader& line) {
  return line.firstKeyword({"GlobalStart", "Ambient:", "ProcessFile:", "Font:", "GlobalEnd",
                            "PositionStart",
                            "Type:", "Position:", "XMod:", "YMod:", "ZMod:", "PositionEnd"});
}

// The string values start after "ProcessFile: " and "Font: " and hold at most 255 bytes.
constexpr std::size_t kProcessFileColumn = 13;
// Counted from 0, "Font: " fills columns 0 to 5, so the value begins at 6; "ProcessFile: " fills 0
// to 12 in the same way.
constexpr std::size_t kFontColumn = 6;
constexpr std::size_t kMaxValueLength = 255;

// The anchors of a Position line, tested in this order.
constexpr std::pair<std::string_view, Anchor> kAnchors[] = {
    {"Position: Centre", Anchor::Centre},           {"Position: TopLeft", Anchor::TopLeft},
    {"Position: TopRight", Anchor::TopRight},       {"Position: BottomLeft", Anchor::BottomLeft},
    {"Position: BottomRight", Anchor::BottomRight},
};

}  // namespace

// Delegating to the default constructor gives the members their defaults first, so keys absent
// from the file keep them. An unreadable file leaves those defaults with Valid at 0.
SceneConfig::SceneConfig(const std::string& path, Console& console) : SceneConfig() {
  std::optional<std::string> contents = readTextFile(path);
  if (!contents) {
    console.errf("Error: Unable to open config file \"%s\"\n", path.c_str());
    Valid = 0;
    return;
  }
  read(*contents, console);
}

// Runs the same reading as the constructor, without a file; the caller learns of an error from
// Valid in the result.
SceneConfig SceneConfig::fromText(std::string_view contents, Console& console) {
  SceneConfig config;
  config.read(contents, console);
  return config;
}

// Works in two passes over the same text: the first only counts block marks, the second stores
// values while tracking which block is open. An error in the second pass clears Valid but does not
// take back values already stored.
void SceneConfig::read(std::string_view contents, Console& console) {
  LineReader line(contents);

  // First pass: position blocks open and close equally often, and there is at most one global
  // block.
  std::int32_t positionStarts = 0;
  std::int32_t positionEnds = 0;
  std::int32_t globalStarts = 0;
  std::int32_t globalEnds = 0;
  while (line.next()) {
    // Both passes skip comments, so a commented-out PositionStart neither upsets the counts nor
    // opens a block.
    if (line.isComment()) continue;
    if (line.contains("PositionStart")) {
      ++positionStarts;
    } else if (line.contains("PositionEnd")) {
      ++positionEnds;
    } else if (line.contains("GlobalStart")) {
      ++globalStarts;
    } else if (line.contains("GlobalEnd")) {
      ++globalEnds;
    }
  }
  // Only the numbers are compared here. A PositionEnd placed before its PositionStart gives 1 and
  // 1 and passes; the second pass stops at it.
  if (positionStarts != positionEnds) {
    console.err("Invalid config file. ");
    console.err("There should be equal numbers of PositionStart and PositionEnd elements! ");
    console.errf("(%d and %d found respectively)\n", positionStarts, positionEnds);
    Valid = 0;
    return;
  }
  // Counts of 0 and 0 or 1 and 1 pass; 1 and 0 fail as unequal, and 2 and 2 fail as too many.
  if (globalStarts != globalEnds || globalStarts > 1) {
    console.err("Invalid config file. ");
    console.err("There should be either 1 or 0 of both of GlobalStart and GlobalEnd elements! ");
    console.errf("(%d and %d found respectively)\n", globalStarts, globalEnds);
    Valid = 0;
    return;
  }

  // Second pass: the blocks and their keys, up to the first error.
  line.rewind();
  bool globalOpen = false;
  bool positionOpen = false;
  // Marks of the keys already given; Font's is never cleared again.
  bool hasAmbient = false, hasProcessFile = false, hasFont = false;
  bool hasType = false, hasPosition = false, hasXMod = false, hasYMod = false, hasZMod = false;
  // Points at the view point that the open block fills. It is null until the block's Type is read,
  // so every use must come after the hasType check.
  ViewPoint* selected = nullptr;
  // Returns void, so "return stop();" marks the configuration invalid and leaves read in one
  // statement.
  auto stop = [this] { Valid = 0; };

  while (line.next()) {
    if (line.isComment()) continue;
    const int keyword = keywordOf(line);
    switch (keyword) {
      case kGlobalStart:
        if (positionOpen) {
          console.errf("Error: GlobalStart inside PositionStart on line %d of config file.\n",
                       line.number());
          return stop();
        }
        globalOpen = true;
        hasAmbient = false;
        hasProcessFile = false;
        break;

      case kAmbient:
      case kProcessFile:
      case kFont: {
        const char* word = keyword == kAmbient       ? "Ambient"
                           : keyword == kProcessFile ? "ProcessFile"
                                                     : "Font";
        // A reference to the flag of the key at hand, so that the shared code below tests and sets
        // the right one.
        bool& mark = keyword == kAmbient       ? hasAmbient
                     : keyword == kProcessFile ? hasProcessFile
                                               : hasFont;
        if (!globalOpen) {
          console.errf(
              "Error: %s definition outside of GlobalStart and GlobalEnd on line %d of config "
              "file.\n",
              word, line.number());
          return stop();
        }
        // The first definition wins; a repeated one is reported and skipped without ending the
        // reading.
        if (mark) {
          console.errf(
              "Warning: Duplicate %s definition on line %d of config file. Ignoring new "
              "definition.\n",
              word, line.number());
          break;
        }
        if (keyword == kAmbient) {
          // The blank in the format matches any run of spaces, even none, so "Ambient:0.3" and
          // "Ambient:  0.3" both give 0.3. Text that is no number leaves the earlier value in
          // place.
          std::sscanf(line.c_str(), "Ambient: %f", &Ambient);
        } else if (keyword == kProcessFile) {
          ProcessFile = std::string(line.valueFrom(kProcessFileColumn, kMaxValueLength));
        } else {
          Font = std::string(line.valueFrom(kFontColumn, kMaxValueLength));
        }
        mark = true;
        break;
      }

      case kGlobalEnd:
        globalOpen = false;
        break;

      case kPositionStart:
        // Start, Start, End, End has equal counts and passes the first pass; the nesting is caught
        // here.
        if (positionOpen) {
          console.errf(
              "Error: PositionStart without PositionEnd not allowed. PositionEnd should appear "
              "before line %d of config file.\n",
              line.number());
          return stop();
        }
        if (globalOpen) {
          console.errf("Error: PositionStart inside GlobalStart on line %d of config file.\n",
                       line.number());
          return stop();
        }
        positionOpen = true;
        // Cleared with the marks below, so that no key of this block can reach the view point of
        // the one before.
        selected = nullptr;
        hasType = hasPosition = hasXMod = hasYMod = hasZMod = false;
        break;

      case kType:
        if (!positionOpen) {
          console.errf(
              "Error: Type definition outside of PositionStart and PositionEnd on line %d of "
              "config file.\n",
              line.number());
          return stop();
        }
        if (hasType) {
          console.errf(
              "Warning: Duplicate Type definition on line %d of config file. Ignoring new "
              "definition.\n",
              line.number());
          break;
        }
        if (line.contains("Type: Camera")) {
          // There is one Camera and one LookAt, so a second block of the same type writes to the
          // same object. If the first set XMod to 2 and the second gives none, 2 stays.
          selected = &Camera;
        } else if (line.contains("Type: LookAt")) {
          selected = &LookAt;
        } else if (line.contains("Type: Light")) {
          // Each Light block appends a new light. The pointer stays good while the block is open,
          // because hasType keeps a second Type line from appending again and perhaps moving the
          // elements.
          selected = &Lights.emplace_back();
        } else {
          console.errf("Error: Unknown position type \"%s\" on line %d of config file.\n",
                       line.c_str(), line.number());
          return stop();
        }
        hasType = true;
        break;

      case kPosition:
      case kXMod:
      case kYMod:
      case kZMod: {
        const char* word = keyword == kPosition ? "Position"
                           : keyword == kXMod   ? "XMod"
                           : keyword == kYMod   ? "YMod"
                                                : "ZMod";
        bool& mark = keyword == kPosition ? hasPosition
                     : keyword == kXMod   ? hasXMod
                     : keyword == kYMod   ? hasYMod
                                          : hasZMod;
        if (!positionOpen) {
          console.errf(
              "Error: %s definition outside of PositionStart and PositionEnd on line %d of "
              "config file.\n",
              word, line.number());
          return stop();
        }
        // This check is what guarantees that selected is not null in the assignments below.
        if (!hasType) {
          console.err(
              "Error: Type must be defined before any other elements in a Position block.\n");
          return stop();
        }
        if (mark) {
          // The modifiers' duplicates are worded as errors, yet the reading goes on.
          console.errf(
              "%s: Duplicate %s definition on line %d of config file. Ignoring new definition.\n",
              keyword == kPosition ? "Warning" : "Error", word, line.number());
          break;
        }
        if (keyword == kPosition) {
          bool known = false;
          // The first anchor text found in the line decides, and anything after it is ignored; a
          // line with none of them ends the reading.
          for (const auto& [text, anchor] : kAnchors) {
            if (line.contains(text)) {
              selected->Position = anchor;
              known = true;
              break;
            }
          }
          if (!known) {
            console.errf("Error: Unknown Position \"%s\" on line %d of config file.\n",
                         line.c_str(), line.number());
            return stop();
          }
        } else if (keyword == kXMod) {
          // As with Ambient, a value that cannot be read as a number leaves the modifier
          // unchanged.
          std::sscanf(line.c_str(), "XMod: %f", &selected->XMod);
        } else if (keyword == kYMod) {
          std::sscanf(line.c_str(), "YMod: %f", &selected->YMod);
        } else {
          std::sscanf(line.c_str(), "ZMod: %f", &selected->ZMod);
        }
        mark = true;
        break;
      }

      case kPositionEnd:
        if (!positionOpen) {
          console.errf("Error: PositionEnd without PositionStart on line %d of config file.\n",
                       line.number());
          return stop();
        }
        // Position can be marked only after Type, so the next check would also catch a missing
        // Type; this one gives it its own message. The three modifiers are optional.
        if (!hasType) {
          console.errf("Error: PositionEnd without Type on line %d of config file.\n",
                       line.number());
          return stop();
        }
        if (!hasPosition) {
          console.errf("Error: PositionEnd without Position on line %d of config file.\n",
                       line.number());
          return stop();
        }
        // From here the position keys are refused until the next PositionStart, although selected
        // still holds its pointer.
        positionOpen = false;
        break;

      // A line without a known keyword is skipped silently.
      default:
        break;
    }
  }
  // A block still open here stays open; the configuration stays valid.
}
