// Tests for reading the scene configuration file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/scene_config.h"
#include "tests/support/captured_console.h"

using namespace std::string_literals;

namespace {

// Checks how configuration text becomes a SceneConfig, and which messages reach the console on the
// way. The expectations show two passes: the first counts the opening and closing lines of the
// blocks and rejects a mismatch, the second reads line by line, tracks the open block and stops at
// the first error. The two can classify a line with two keywords differently, which several tests
// rely on. Points start from defaults and change key by key, so a failed read keeps what came
// before. The tests compare stored values and exact message text together.
void expectPoint(const ViewPoint& point, Anchor position, float x, float y, float z) {
  EXPECT_EQ(point.Position, position);
  EXPECT_EQ(point.XMod, x);
  EXPECT_EQ(point.YMod, y);
  EXPECT_EQ(point.ZMod, z);
}

// GoogleTest builds a new fixture for each test, so console_ starts empty. Messages from several
// reads within one test would pile up in it, which is why the table tests use a console of their
// own for each case.
class ConfigFileTest : public ::testing::Test {
 protected:
  SceneConfig read(std::string_view text) { return SceneConfig::fromText(text, console_); }
  CapturedConsole console_;
};

// Mixes the accepted spellings: a number may follow the colon directly, after a blank or after a
// tab.
TEST_F(ConfigFileTest, ReadsGlobalAndPositionBlocks) {
  const SceneConfig config = read(
      "# Scene\n"
      "GlobalStart\n"
      "Ambient:2.5\n"
      "ProcessFile: sky130.txt\n"
      "Font: fonts/mono.ttf\n"
      "GlobalEnd\n"
      "PositionStart\n"
      "Type: Camera\n"
      "Position: TopLeft\n"
      "XMod: 0.5\n"
      "YMod: -2\n"
      "ZMod:\t3\n"
      "PositionEnd\n"
      "PositionStart\n"
      "Type: LookAt\n"
      "Position: BottomRight\n"
      "PositionEnd\n"
      "PositionStart\n"
      "Type: Light\n"
      "Position: TopRight\n"
      "ZMod: 4\n"
      "PositionEnd\n"
      "PositionStart\n"
      "Type: Light\n"
      "Position: BottomLeft\n"
      "PositionEnd\n"
      "PositionStart\n"
      "Type: Light\n"
      "Position: Centre\n"
      "PositionEnd\n");
  EXPECT_TRUE(config.isValid());
  EXPECT_EQ(config.getAmbient(), 2.5f);
  EXPECT_EQ(config.getProcessFile(), "sky130.txt");
  EXPECT_EQ(config.getFont(), "fonts/mono.ttf");
  expectPoint(config.getCamera(), Anchor::TopLeft, 0.5f, -2, 3);
  // A key that a block leaves out keeps its default: 1 for the modifiers, but 0 for the look-at
  // point's ZMod, which keeps that point in the plane of the layout.
  expectPoint(config.getLookAt(), Anchor::BottomRight, 1, 1, 0);
  // Lights collect in file order, whereas the camera and the look-at point exist once each.
  ASSERT_EQ(config.getLights().size(), 3u);
  expectPoint(config.getLights()[0], Anchor::TopRight, 1, 1, 4);
  expectPoint(config.getLights()[1], Anchor::BottomLeft, 1, 1, 1);
  expectPoint(config.getLights()[2], Anchor::Centre, 1, 1, 1);
  EXPECT_EQ(console_.err(), "");
  EXPECT_EQ(console_.out(), "");
}

// The commented GlobalStart and PositionStart have no closing lines, so counting them would make
// the file invalid. This shows that the counting pass skips comments as well.
TEST_F(ConfigFileTest, CommentsOnlyKeepTheDefaults) {
  const SceneConfig config = read("# GlobalStart\n#Ambient: 3\n\n#PositionStart\n");
  EXPECT_TRUE(config.isValid());
  EXPECT_EQ(config.getAmbient(), 1.2f);
  // Not set is different from set to an empty string: these return an empty optional here, while a
  // key with no value gives "".
  EXPECT_FALSE(config.getProcessFile());
  EXPECT_FALSE(config.getFont());
  EXPECT_TRUE(config.getLights().empty());
  expectPoint(config.getCamera(), Anchor::Centre, 1, 1, 1);
  expectPoint(config.getLookAt(), Anchor::Centre, 1, 1, 0);
  EXPECT_EQ(console_.err(), "");
}

// Each case must yield exactly one message, which proves that reading ends at the first error.
TEST_F(ConfigFileTest, ErrorsStopTheReading) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the case with an embedded NUL keeps the
    // text behind it.
    std::string text;
    std::string err;
  };
  const std::string camera = "PositionStart\nType: Camera\nPosition: Centre\nPositionEnd\n";
  // The first three cases fail on the counts, before any line is read: the first one also nests
  // PositionStart, yet just the count is reported. The others have matching counts and fail in the
  // second pass, as "end without start" does with one of each in the wrong order. In "unknown type
  // on a last line" the line counts as a PositionEnd but is read as a Type. An unknown value is
  // quoted with its whole line, line ending included, up to a NUL.
  const Case cases[] = {
      {"position counts", "PositionStart\nPositionStart\nPositionEnd\n",
       "Invalid config file. There should be equal numbers of PositionStart and PositionEnd "
       "elements! (2 and 1 found respectively)\n"},
      {"two global blocks", "GlobalStart\nGlobalEnd\nGlobalStart\nGlobalEnd\n",
       "Invalid config file. There should be either 1 or 0 of both of GlobalStart and GlobalEnd "
       "elements! (2 and 2 found respectively)\n"},
      {"global counts", "GlobalStart\n",
       "Invalid config file. There should be either 1 or 0 of both of GlobalStart and GlobalEnd "
       "elements! (1 and 0 found respectively)\n"},
      {"global inside position",
       "PositionStart\nType: Camera\nGlobalStart\nGlobalEnd\nPositionEnd\n",
       "Error: GlobalStart inside PositionStart on line 3 of config file.\n"},
      {"ambient outside", "Ambient: 2\n",
       "Error: Ambient definition outside of GlobalStart and GlobalEnd on line 1 of config "
       "file.\n"},
      {"process file outside", "GlobalStart\nGlobalEnd\nProcessFile: p.txt\n",
       "Error: ProcessFile definition outside of GlobalStart and GlobalEnd on line 3 of config "
       "file.\n"},
      {"font outside", " Font: a.ttf\n",
       "Error: Font definition outside of GlobalStart and GlobalEnd on line 1 of config file.\n"},
      {"position inside position", "PositionStart\nPositionStart\nPositionEnd\nPositionEnd\n",
       "Error: PositionStart without PositionEnd not allowed. PositionEnd should appear before "
       "line 2 of config file.\n"},
      {"position inside global", "GlobalStart\nPositionStart\nPositionEnd\nGlobalEnd\n",
       "Error: PositionStart inside GlobalStart on line 2 of config file.\n"},
      {"type outside", camera + "Type: Light\n",
       "Error: Type definition outside of PositionStart and PositionEnd on line 5 of config "
       "file.\n"},
      {"position outside", "Position: Centre\n",
       "Error: Position definition outside of PositionStart and PositionEnd on line 1 of config "
       "file.\n"},
      {"xmod outside", "XMod: 1\n",
       "Error: XMod definition outside of PositionStart and PositionEnd on line 1 of config "
       "file.\n"},
      {"ymod outside", "YMod: 1\n",
       "Error: YMod definition outside of PositionStart and PositionEnd on line 1 of config "
       "file.\n"},
      {"zmod outside", "ZMod: 1\n",
       "Error: ZMod definition outside of PositionStart and PositionEnd on line 1 of config "
       "file.\n"},
      {"modifier before type", "PositionStart\nXMod: 2\nType: Camera\nPositionEnd\n",
       "Error: Type must be defined before any other elements in a Position block.\n"},
      {"unknown type", "PositionStart\nType: Lamp\nPositionEnd\n",
       "Error: Unknown position type \"Type: Lamp\n\" on line 2 of config file.\n"},
      {"unknown type quoted as read", "PositionStart\r\nType: Lamp\r\nPositionEnd\r\n",
       "Error: Unknown position type \"Type: Lamp\r\n\" on line 2 of config file.\n"},
      {"unknown type on a last line", "PositionStart\nType: Lamp PositionEnd",
       "Error: Unknown position type \"Type: Lamp PositionEnd\" on line 2 of config file.\n"},
      {"unknown type quoted up to a nul", "PositionStart\nType: La\0mp\nPositionEnd\n"s,
       "Error: Unknown position type \"Type: La\" on line 2 of config file.\n"},
      {"end without start", "PositionEnd\nPositionStart\n",
       "Error: PositionEnd without PositionStart on line 1 of config file.\n"},
      {"unknown position", "PositionStart\nType: Light\nPosition: Middle\nPositionEnd\n",
       "Error: Unknown Position \"Position: Middle\n\" on line 3 of config file.\n"},
      {"end without type", "PositionStart\nPositionEnd\n",
       "Error: PositionEnd without Type on line 2 of config file.\n"},
      {"end without position", "PositionStart\nType: Camera\nXMod: 3\nPositionEnd\n",
       "Error: PositionEnd without Position on line 4 of config file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    const SceneConfig config = SceneConfig::fromText(c.text, console);
    EXPECT_FALSE(config.isValid());
    EXPECT_EQ(console.err(), c.err);
    EXPECT_EQ(console.out(), "");
  }
}

// Values are stored as their lines are read, not when the block closes, and an error doesn't roll
// them back. Callers have to look at isValid before they use the result.
TEST_F(ConfigFileTest, WhatWasSetBeforeAnErrorStays) {
  const SceneConfig config = read(
      "GlobalStart\nAmbient: 3\nGlobalEnd\n"
      "PositionStart\nType: Light\nPosition: TopLeft\nXMod: 7\nPositionEnd\n"
      "PositionStart\nType: Camera\nYMod: 5\nPositionEnd\n"  // no Position: stops here
      "PositionStart\nType: Light\nPosition: Centre\nPositionEnd\n");
  EXPECT_FALSE(config.isValid());
  EXPECT_EQ(config.getAmbient(), 3);
  // The light after the faulty block is never reached, so just the one before it is there.
  ASSERT_EQ(config.getLights().size(), 1u);
  expectPoint(config.getLights()[0], Anchor::TopLeft, 7, 1, 1);
  expectPoint(config.getCamera(), Anchor::Centre, 1, 5, 1);
  EXPECT_EQ(console_.err(), "Error: PositionEnd without Position on line 12 of config file.\n");
}

// A repeated key is skipped before its value is looked at, so "Lamp" and "Nowhere" pass here
// although either would be an error as the first value.
TEST_F(ConfigFileTest, DuplicatesWarnAndKeepTheFirstValue) {
  const SceneConfig config = read(
      "GlobalStart\n"
      "Ambient: 2\n"
      "Ambient: 3\n"
      "ProcessFile: a.txt\n"
      "ProcessFile: b.txt\n"
      "GlobalEnd\n"
      "PositionStart\n"
      "Type: Camera\n"
      "Type: Lamp\n"  // a second Type only warns, whatever its value
      "Position: TopLeft\n"
      "Position: Nowhere\n"
      "  XMod: 5\n"  // present, but not read
      "XMod: 6\n"
      "YMod: 2\n"
      "YMod: 3\n"
      "ZMod: 4\n"
      "ZMod: 5\n"
      "PositionEnd\n");
  // Duplicate modifiers are reported with the word Error, but they don't make the configuration
  // invalid or stop the reading.
  EXPECT_TRUE(config.isValid());
  EXPECT_EQ(config.getAmbient(), 2);
  EXPECT_EQ(config.getProcessFile(), "a.txt");
  // XMod stays at its default of 1. The indented line marks the key as seen without storing 5, and
  // that mark then makes the 6 a duplicate.
  expectPoint(config.getCamera(), Anchor::TopLeft, 1, 2, 4);
  EXPECT_TRUE(config.getLights().empty());
  EXPECT_EQ(console_.err(),
            "Warning: Duplicate Ambient definition on line 3 of config file. Ignoring new "
            "definition.\n"
            "Warning: Duplicate ProcessFile definition on line 5 of config file. Ignoring new "
            "definition.\n"
            "Warning: Duplicate Type definition on line 9 of config file. Ignoring new "
            "definition.\n"
            "Warning: Duplicate Position definition on line 11 of config file. Ignoring new "
            "definition.\n"
            "Error: Duplicate XMod definition on line 13 of config file. Ignoring new "
            "definition.\n"
            "Error: Duplicate YMod definition on line 15 of config file. Ignoring new "
            "definition.\n"
            "Error: Duplicate ZMod definition on line 17 of config file. Ignoring new "
            "definition.\n");
}

TEST_F(ConfigFileTest, FontMarkHoldsAcrossGlobalBlocksWhileTheOthersClear) {
  // The first pass counts the second opening and closing lines as position lines, the second
  // pass sees GlobalStart and GlobalEnd first: two global blocks get read.
  const SceneConfig config = read(
      "GlobalStart\n"
      "Ambient: 2\n"
      "ProcessFile: a.txt\n"
      "Font: a.ttf\n"
      "GlobalEnd\n"
      "GlobalStart PositionStart\n"
      "Ambient: 3\n"
      "ProcessFile: b.txt\n"
      "Font: b.ttf\n"
      "GlobalEnd PositionEnd\n");
  // The first pass sees one global pair and one position pair, which satisfies both count rules
  // even though two global blocks are then read.
  EXPECT_TRUE(config.isValid());
  EXPECT_EQ(config.getAmbient(), 3);
  EXPECT_EQ(config.getProcessFile(), "b.txt");
  EXPECT_EQ(config.getFont(), "a.ttf");
  EXPECT_EQ(console_.err(),
            "Warning: Duplicate Font definition on line 9 of config file. Ignoring new "
            "definition.\n");
}

// A second block of the same type goes on from the values already there instead of starting from
// the defaults, and gives no duplicate warning, as the marks belong to a block.
TEST_F(ConfigFileTest, PointsChangeOnlyTheKeysABlockGives) {
  const SceneConfig config = read(
      "PositionStart\nType: Camera\nPosition: TopLeft\nXMod: 2\nYMod: 3\nPositionEnd\n"
      "PositionStart\nType: Camera\nPosition: BottomLeft\nYMod: 4\nPositionEnd\n"
      "PositionStart\nType: LookAt\nPosition: Centre\nZMod: 9\nPositionEnd\n"
      // Counted as position lines by the first pass, read as GlobalEnd by the second, with no
      // global block open: accepted silently.
      "GlobalEnd PositionStart\nGlobalEnd PositionEnd\n");
  EXPECT_TRUE(config.isValid());
  // The anchor and YMod come from the second block, XMod 2 from the first, and ZMod was given by
  // neither.
  expectPoint(config.getCamera(), Anchor::BottomLeft, 2, 4, 1);
  expectPoint(config.getLookAt(), Anchor::Centre, 1, 1, 9);
  EXPECT_EQ(console_.err(), "");
}

// Keywords match by their beginning: "Lights on" counts as Light and "TopRightish" as TopRight. A
// number ends at the first character that can't belong to it, so "2 PositionEnd" reads as 2.
TEST_F(ConfigFileTest, ValuesAndKeywordsFollowTheLine) {
  const SceneConfig config = read(
      "PositionStart\nType: Lights on\nPosition: TopRightish\nXMod: 2 PositionEnd\n"
      "YMod: 3\n");  // the block stays open at the end of the file: no message
  EXPECT_TRUE(config.isValid());
  ASSERT_EQ(config.getLights().size(), 1u);
  // The line with XMod satisfies the count of PositionEnd but is read as XMod, so the block stays
  // open and YMod on the next line still reaches the light. The light is in the list although its
  // block was never closed.
  expectPoint(config.getLights()[0], Anchor::TopRight, 2, 3, 1);
  EXPECT_EQ(console_.err(), "");
}

// A string value starts at a fixed column, the length of the key with its colon plus one blank: 13
// for ProcessFile, 6 for Font. Whatever stands before that column is dropped without a check.
TEST_F(ConfigFileTest, StringValuesAreCutByColumn) {
  struct Case {
    const char* name;
    std::string text;
    std::string processFile;
    std::string font;
  };
  // Longer than the limit of 255 characters, so the cut shows.
  const std::string longValue(300, 'v');
  // Without the blank, "Font:f.ttf" loses its first letter and gives ".ttf". Indented by two,
  // column 6 falls on the colon and gives ": f.ttf". A line that ends before the column gives an
  // empty value. Further blanks are kept, but the line ending goes, CR included. In "last line
  // without newline" the GlobalEnd is counted by the first pass while its line is read as Ambient,
  // so the block is still open for the two keys after it.
  const Case cases[] = {
      {"plain", "GlobalStart\nProcessFile: p.txt\nFont: f.ttf\nGlobalEnd\n", "p.txt", "f.ttf"},
      {"crlf", "GlobalStart\r\nProcessFile: p.txt\r\nFont: f.ttf\r\nGlobalEnd\r\n", "p.txt",
       "f.ttf"},
      {"blanks kept", "GlobalStart\nProcessFile:  p q \nFont:  f \nGlobalEnd\n", " p q ", " f "},
      {"no blank", "GlobalStart\nProcessFile:p.txt\nFont:f.ttf\nGlobalEnd\n", ".txt", ".ttf"},
      {"by column wherever the key is", "GlobalStart\n  Font: f.ttf\nProcessFile:\nGlobalEnd\n", "",
       ": f.ttf"},
      {"short lines", "GlobalStart\nProcessFile: \nFont:\nGlobalEnd\n", "", ""},
      {"last line without newline",
       "GlobalStart\nAmbient: 2 GlobalEnd\nFont: end.ttf\nProcessFile: end.txt", "end.txt",
       "end.ttf"},
      {"cut to 255",
       "GlobalStart\nProcessFile: " + longValue + "\nFont: " + longValue + "\nGlobalEnd\n",
       std::string(255, 'v'), std::string(255, 'v')},
      {"up to a nul", "GlobalStart\nProcessFile: p\0q\nFont: \0f\nGlobalEnd\n"s, "p", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    const SceneConfig config = SceneConfig::fromText(c.text, console);
    EXPECT_EQ(console.err(), "");
    // The fallback "(none)" tells an unset value from an empty one, so the cases that expect ""
    // also prove that the key was stored.
    EXPECT_EQ(config.getProcessFile().value_or("(none)"), c.processFile);
    EXPECT_EQ(config.getFont().value_or("(none)"), c.font);
  }
}

}  // namespace
