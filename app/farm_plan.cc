// Cutting a farm's work into units and writing and reading the job folder's description.
#include "app/farm_plan.h"

#include <algorithm>
#include <charconv>

#include "app/picture_files.h"

namespace {

// Turns a picture height or a frame count into a list of renderer runs, and a job into text and
// back. Cutting a still and reading a description both build each band through this helper,
// numbered by its position, so a band read back gets the same file name and range options as when
// it was cut. Frames take another path: the description holds only their pictures, and the reader
// makes the units again from the number of pictures. The functions share no state; the two that
// read text report failure with an empty optional and a phrase in `error`.
FarmUnit bandUnit(int number, int firstRow, int lastRow) {
  FarmUnit unit;
  unit.number = number;
  unit.firstRow = firstRow;
  unit.lastRow = lastRow;
  unit.output = "band-" + std::to_string(number) + ".png";
  unit.file = unit.output;
  unit.first = "+SR" + std::to_string(firstRow);
  unit.last = "+ER" + std::to_string(lastRow);
  return unit;
}

}  // namespace

std::vector<FarmUnit> bandUnits(int height, int bands) {
  // The blocks shared out evenly: band i holds blocks i * blocks / count up to the next one's.
  const long blocks = (height + kRenderBlock - 1) / kRenderBlock;
  // There is at least one band and never more than there are blocks, as a further band would have
  // no rows. The inner max keeps clamp's upper bound from falling below its lower one when the
  // height is 0.
  const long count = std::clamp<long>(bands, 1, std::max(1L, blocks));
  std::vector<FarmUnit> units;
  for (long i = 0; i < count; ++i) {
    // The division truncates before the multiplication by the block size, so a band can only start
    // on a block. For 100 rows in 3 bands there are 4 blocks, and the bands cover rows 1 to 32, 33
    // to 64 and 65 to 100.
    const long first = i * blocks / count * kRenderBlock + 1;
    // The last block may be cut short by the picture's edge: in that example it would end at row
    // 128 and is held to 100.
    const long last = std::min<long>(height, (i + 1) * blocks / count * kRenderBlock);
    units.push_back(
        bandUnit(static_cast<int>(i) + 1, static_cast<int>(first), static_cast<int>(last)));
  }
  return units;
}

std::vector<FarmUnit> frameUnits(int frames) {
  std::vector<FarmUnit> units;
  for (int frame = 1; frame <= frames; ++frame) {
    FarmUnit unit;
    unit.number = frame;
    // Every frame has the same output option; only the file and the range tell the frames apart.
    unit.output = "frame.png";
    unit.file = framePath(unit.output, frame, frames);
    unit.first = "+SF" + std::to_string(frame);
    unit.last = "+EF" + std::to_string(frame);
    units.push_back(std::move(unit));
  }
  return units;
}

std::string unitName(const FarmUnit& unit) {
  // Rows count from 1, so a first row of 0 can only mean a frame.
  if (unit.firstRow == 0) return "frame " + std::to_string(unit.number);
  return "band " + std::to_string(unit.number) + " (rows " + std::to_string(unit.firstRow) +
         " to " + std::to_string(unit.lastRow) + ")";
}

namespace {

// The reader compares this line exactly, so a change here makes it refuse descriptions written
// before.
constexpr std::string_view kFirstLine = "layrender farm job 1";

// The whole text must be one number: "12x", an empty text and a number too large for an int all
// fail. A failed call can still have changed `value`, as "12x" leaves 12 in it.
bool readInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

std::string jobDescription(const FarmJob& job) {
  std::string text(kFirstLine);
  text += "\nkind ";
  text += job.frames ? "frames" : "bands";
  text += "\nsize " + std::to_string(job.width) + " " + std::to_string(job.height) + "\n";
  for (const std::string& picture : job.pictures) text += "picture " + picture + "\n";
  // Frames need no lines of their own, since the reader counts the pictures.
  if (!job.frames) {
    for (const FarmUnit& unit : job.units) {
      text += "band " + std::to_string(unit.firstRow) + " " + std::to_string(unit.lastRow) + "\n";
    }
  }
  return text;
}

std::optional<FarmJob> readJobDescription(std::string_view text, std::string& error) {
  FarmJob job;
  bool kind = false;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a line break is taken whole, and the text is then emptied, which ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != kFirstLine) {
        error = "is not a layrender farm job";
        return std::nullopt;
      }
      continue;
    }
    // Only the first space splits the line, so a picture path with spaces in it stays in one
    // piece.
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "kind" && (value == "frames" || value == "bands")) {
      job.frames = value == "frames";
      kind = true;
    } else if (key == "size") {
      // The second number must fill the rest of the line, so "640 480 1" is refused.
      const std::size_t gap = value.find(' ');
      if (gap == std::string_view::npos || !readInt(value.substr(0, gap), job.width) ||
          !readInt(value.substr(gap + 1), job.height) || job.width < 1 || job.height < 1) {
        error = "gives no picture size on line " + std::to_string(lineNumber);
        return std::nullopt;
      }
    } else if (key == "band") {
      const std::size_t gap = value.find(' ');
      // This unit only holds the two numbers while they are checked; the one that is kept comes
      // from bandUnit.
      FarmUnit unit;
      if (gap == std::string_view::npos || !readInt(value.substr(0, gap), unit.firstRow) ||
          !readInt(value.substr(gap + 1), unit.lastRow) || unit.firstRow < 1 ||
          unit.lastRow < unit.firstRow) {
        error = "gives no band on line " + std::to_string(lineNumber);
        return std::nullopt;
      }
      job.units.push_back(
          bandUnit(static_cast<int>(job.units.size()) + 1, unit.firstRow, unit.lastRow));
    } else if (key == "picture" && !value.empty()) {
      job.pictures.emplace_back(value);
    } else if (!line.empty()) {
      // A known key with a value it can't have ends here too, such as another kind or a picture
      // without a name. Empty lines are passed over.
      error = "has an unknown line " + std::to_string(lineNumber);
      return std::nullopt;
    }
  }
  // The lines after the first may come in any order, so what depends on several of them is checked
  // once all are read. A width still 0 means that no size line came.
  if (lineNumber == 0 || !kind || job.width == 0 || job.pictures.empty() ||
      (!job.frames &&
       (job.pictures.size() != 1 || job.units.empty() || job.units.back().lastRow > job.height))) {
    error = lineNumber == 0 ? "is empty" : "is not a whole layrender farm job";
    return std::nullopt;
  }
  // This replaces the units gathered from any band lines.
  if (job.frames) job.units = frameUnits(static_cast<int>(job.pictures.size()));
  return job;
}

std::string unitTable(const FarmJob& job) {
  std::string text;
  for (const FarmUnit& unit : job.units) {
    text += std::to_string(unit.number) + "\t" + unit.output + "\t" + unit.file + "\t" +
            unit.first + "\t" + unit.last + "\n";
  }
  return text;
}

std::string shellQuoted(const std::string& text) {
  // An empty text isn't plain: unquoted it would vanish from the command line instead of being an
  // empty word.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c == '=' || c == ',' ||
           c == '@';
  });
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one is
      // added and a new one is opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::optional<std::vector<int>> hostSlots(std::string_view text, std::string& error) {
  std::vector<int> slots;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The comment goes before the blanks do, so a line with only a comment ends up empty and
    // counts as no host.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (line.empty()) continue;
    int count = 1;
    const std::size_t slash = line.find('/');
    if (slash != std::string_view::npos) {
      // The count is set back to 1 because readInt may have changed it: "4x/host" leaves 4 and
      // "0/host" leaves 0, and both hosts get 1.
      if (!readInt(line.substr(0, slash), count) || count < 1) count = 1;
    }
    slots.push_back(count);
  }
  if (slots.empty()) {
    error = "names no host";
    return std::nullopt;
  }
  return slots;
}
