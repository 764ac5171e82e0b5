// Tests for reading the process file into the layer table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/layer_table.h"
#include "tests/support/captured_console.h"

using namespace std::string_literals;

namespace {

// Reads process files given as text and compares the resulting table and the printed messages
// whole. Notices and the closing empty line go to the console's out(), warnings and errors to
// err(). A warning lets the reading go on, while an error ends it and makes the table invalid,
// though blocks closed before that line stay in it. Most tests go through read(); those that loop
// over cases call fromText() with a fresh console, so that one case's messages do not run into the
// next.
class ProcessFileTest : public ::testing::Test {
 protected:
  LayerTable read(std::string_view text) { return LayerTable::fromText(text, console_); }
  std::vector<std::string> names(const LayerTable& table) {
    std::vector<std::string> result;
    for (const LayerDef& def : table.layers()) result.push_back(def.name);
    return result;
  }

  // Shared by all read() calls of one test, so its text adds up: a test that reads twice finds the
  // messages of both in one string.
  CapturedConsole console_;
};

TEST_F(ProcessFileTest, ReadsBlocksWithEveryKey) {
  const LayerTable table = read(
      "# Example process\n"
      "LayerStart: metal1\n"
      "Layer: 68\n"
      "Datatype: 20\n"
      "Height:1.5\n"
      "Thickness:\t -0.25\n"
      "Red: 0.1\n"
      "Green: 0.2\n"
      "Blue: 0.3\n"
      "Filter: 0.4\n"
      "Metal: 7\n"
      "Show: -3\n"
      "LayerEnd\n"
      "\n"
      "LayerStart: poly\n"
      "Layer: 66\n"
      "LayerEnd\n");
  EXPECT_TRUE(table.isValid());
  EXPECT_EQ(table.layerCount(), 2);
  ASSERT_EQ(table.layers().size(), 2u);
  const LayerDef& m1 = table.layers()[0];
  EXPECT_EQ(m1.name, "metal1");
  EXPECT_EQ(m1.layer, 68);
  EXPECT_EQ(m1.datatype, 20);
  EXPECT_EQ(m1.height, 1.5f);
  EXPECT_EQ(m1.thickness, -0.25f);
  // The f suffix is needed: 0.1 has no exact binary form, so a float field would not equal the
  // double 0.1.
  EXPECT_EQ(m1.red, 0.1f);
  EXPECT_EQ(m1.green, 0.2f);
  EXPECT_EQ(m1.blue, 0.3f);
  EXPECT_EQ(m1.filter, 0.4f);
  EXPECT_EQ(m1.metal, 7);
  EXPECT_EQ(m1.show, -3);
  const LayerDef& poly = table.layers()[1];
  EXPECT_EQ(poly.name, "poly");
  EXPECT_EQ(poly.layer, 66);
  // -1 is what a block without a Datatype line gets, and it stands for all datatypes.
  EXPECT_EQ(poly.datatype, -1);
  EXPECT_EQ(poly.height, 0);
  EXPECT_EQ(poly.show, 0);
  // metal1 gives no notice: it has Height and Thickness, and its Show of -3 counts as shown
  // because it is not zero. The second '\n' is the empty line that closes a complete reading.
  EXPECT_EQ(console_.out(), "Notice: Not showing layer 66 (all datatypes)\n\n");
  EXPECT_EQ(console_.err(), "");
}

TEST_F(ProcessFileTest, EmptyOrCommentsOnlyIsValidAndPrintsOneEmptyLine) {
  for (const char* text : {"", "# only\n#LayerStart: x\n#LayerEnd\n"}) {
    SCOPED_TRACE(text);
    CapturedConsole console;
    const LayerTable table = LayerTable::fromText(text, console);
    EXPECT_TRUE(table.isValid());
    EXPECT_EQ(table.layerCount(), 0);
    EXPECT_TRUE(table.layers().empty());
    EXPECT_EQ(console.out(), "\n");
    EXPECT_EQ(console.err(), "");
  }
}

TEST_F(ProcessFileTest, ErrorsStopTheReadingAtTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string err;
    std::size_t storedBefore;
  };
  const Case cases[] = {
      {"counts differ", "LayerStart: a\nLayerStart: b\nLayer: 1\nLayerEnd\n",
       "Invalid process file. There should be equal numbers of LayerStart and LayerEnd "
       "elements! (2 and 1 found respectively)\n",
       0},
      {"start without colon counts but opens nothing", "LayerStart a\nLayer: 1\nLayerEnd\n",
       "Error: Layer definition outside of LayerStart and LayerEnd on line 2 of process file.\n",
       0},
      {"start without colon then end", "LayerStart a\nLayerEnd\n",
       "Error: LayerEnd without LayerStart on line 2 of process file.\n", 0},
      {"start inside a block",
       "LayerStart: a\nLayer: 1\nLayerEnd\nLayerStart: b\nLayerStart: c\nLayerEnd\nLayerEnd\n",
       "Error: LayerStart without LayerEnd not allowed. LayerEnd should appear before line 5 of "
       "process file.\n",
       1},
      {"end without layer", "LayerStart: a\nHeight: 1\nLayerEnd\n",
       "Error: LayerEnd without Layer on line 3 of process file.\n", 0},
      {"blank then hash is no comment", "\n #Show: 1\n",
       "Error: Show definition outside of LayerStart and LayerEnd on line 2 of process file.\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    const LayerTable table = LayerTable::fromText(c.text, console);
    EXPECT_FALSE(table.isValid());
    EXPECT_EQ(console.err(), c.err);
    EXPECT_EQ(table.layers().size(), c.storedBefore);
    // Nothing more is read: no notices for later blocks and no closing empty line.
    EXPECT_EQ(console.out(), c.storedBefore ? "Notice: Not showing layer 1 (all datatypes)\n" : "");
  }
}

TEST_F(ProcessFileTest, EveryKeyOutsideABlockNamesItsWord) {
  for (const char* word : {"Layer", "Datatype", "Height", "Thickness", "Red", "Green", "Blue",
                           "Filter", "Metal", "Show"}) {
    SCOPED_TRACE(word);
    CapturedConsole console;
    const LayerTable table = LayerTable::fromText("#\n"s + word + ": 1\n", console);
    EXPECT_FALSE(table.isValid());
    EXPECT_EQ(console.err(), "Error: "s + word +
                                 " definition outside of LayerStart and LayerEnd on line 2 of "
                                 "process file.\n");
  }
}

TEST_F(ProcessFileTest, DuplicateKeysWarnAndKeepTheFirstValue) {
  const LayerTable table = read(
      "LayerStart: m\n"
      "Layer: 1\n"
      "  Height: 5\n"  // present, but not read
      "Height: 6\n"
      "Thickness: 2\n"
      "Thickness: 3\n"
      "Show: 1\n"
      "Layer: 9\n"
      "LayerEnd\n");
  EXPECT_TRUE(table.isValid());
  ASSERT_EQ(table.layers().size(), 1u);
  EXPECT_EQ(table.layers()[0].layer, 1);
  // The indented Height line marks the key as present without setting a value. Height: 6 is then a
  // duplicate and is ignored, so the field keeps its default 0.
  EXPECT_EQ(table.layers()[0].height, 0);
  EXPECT_EQ(table.layers()[0].thickness, 2);
  EXPECT_EQ(console_.err(),
            "Warning: Duplicate Height definition on line 4 of process file. Ignoring new "
            "definition.\n"
            "Warning: Duplicate Thickness definition on line 6 of process file. Ignoring new "
            "definition.\n"
            "Warning: Duplicate Layer definition on line 8 of process file. Ignoring new "
            "definition.\n");
  // Show 1 with both Height and Thickness present: no notice.
  EXPECT_EQ(console_.out(), "\n");
}

TEST_F(ProcessFileTest, TheFirstKeywordOfTheFixedOrderDecides) {
  const LayerTable table = read(
      "LayerStart: a\n"
      "Layer: 1\n"
      "Height: 4 Thickness: 9\n"  // a Height line, value read
      "LayerEnd\n"
      "LayerStart: b\n"
      "Layer: 2\n"
      "Thickness: 9 Height: 4\n"  // also a Height line, value not read
      "Thickness: 3 # a hash here means nothing\n"
      "Show: 1\n"
      "LayerEnd\n"
      "LayerStart: c\n"
      "Layer: 3\n"
      "Show: 1 LayerEnd\n");  // a Show line: the block is never closed, dropped yet counted
  EXPECT_TRUE(table.isValid());
  // layerCount() gives the LayerStart lines counted, layers() only the blocks that were closed, so
  // the two may differ in a valid table.
  EXPECT_EQ(table.layerCount(), 3);
  ASSERT_EQ(table.layers().size(), 2u);
  EXPECT_EQ(table.layers()[0].height, 4);
  EXPECT_EQ(table.layers()[0].thickness, 0);
  // Height comes before Thickness in the fixed order, so "Thickness: 9 Height: 4" is a Height
  // line, and its value is not read because the line does not begin with Height:. Thickness is not
  // marked as present by it, which is why the Thickness: 3 that follows is no duplicate.
  EXPECT_EQ(table.layers()[1].height, 0);
  EXPECT_EQ(table.layers()[1].thickness, 3);
  EXPECT_EQ(table.layers()[1].show, 1);
  EXPECT_EQ(console_.err(), "");
  EXPECT_EQ(console_.out(),
            "Notice: Not showing layer 1 (all datatypes)\n\n");  // b has Height and Thickness
}

TEST_F(ProcessFileTest, ScansFollowCRules) {
  struct Case {
    const char* line;
    float height;
  };
  // A value is read only when Height: opens the line. Blanks before the number are skipped, and it
  // ends at the first character that cannot belong to it: "+3x" gives 3, while "x" gives no number
  // and leaves 0.
  const Case cases[] = {
      {"Height: 2.5\n", 2.5f},  {"Height:2.5\n", 2.5f}, {"Height: \t 2.5\n", 2.5f},
      {"Height: -1e2\n", -100}, {"Height: +3x\n", 3},   {"Height: x\n", 0},
      {"Height:\n", 0},         {"Height: 7\r\n", 7},   {" Height: 7\n", 0},
      {"xHeight: 7\n", 0},      {"Height: 7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CapturedConsole console;
    const LayerTable table =
        LayerTable::fromText("LayerStart: a\nLayer: 1\n"s + c.line + "\nLayerEnd\n", console);
    ASSERT_EQ(table.layers().size(), 1u);
    EXPECT_EQ(table.layers()[0].height, c.height);
  }
}

TEST_F(ProcessFileTest, NamesAreCutByColumnAndKeepTheirCharacters) {
  // The name starts at column 12 whatever stands before it. "LayerStart:metal1" lacks the blank
  // and loses its m, a second blank stays in the name, and two blanks of indent push the colon to
  // column 12, giving ": via".
  const LayerTable table = read(
      "LayerStart:metal1\nLayer: 1\nLayerEnd\n"
      "LayerStart:  metal2\nLayer: 2\nLayerEnd\n"
      "  LayerStart: via\nLayer: 3\nLayerEnd\n"
      "LayerStart: with blanks \nLayer: 4\nLayerEnd\n"
      "LayerStart: crlf\r\nLayer: 5\r\nLayerEnd\r\n"
      "LayerStart: \nLayer: 6\nLayerEnd\n"
      "LayerStart:\nLayer: 7\nLayerEnd\n"
      "LayerEnd\nLayer: 8\nLayerStart: last");  // the counts match; the last name has no line end
  EXPECT_FALSE(table.isValid());                // the early LayerEnd stops the reading at line 22
  EXPECT_EQ(names(table), (std::vector<std::string>{"etal1", " metal2", ": via", "with blanks ",
                                                    "crlf", "", ""}));

  CapturedConsole console;
  // Here LayerEnd is the last line and has no '\n', and it must close the block all the same.
  const LayerTable last = LayerTable::fromText("LayerStart: last one\nLayer: 1\nLayerEnd", console);
  ASSERT_EQ(last.layers().size(), 1u);
  EXPECT_EQ(last.layers()[0].name, "last one");
}

TEST_F(ProcessFileTest, ANulByteEndsWhatTheLineShows) {
  // The s suffix keeps the bytes behind the NULs; a plain literal turned into a string_view would
  // end at the first one.
  const LayerTable table = read(
      "LayerStart: ab\0cd\n"
      "Layer: 3\0 Datatype: 4\n"
      "\0Height: 5\n"  // an empty line: no key
      "Height: 6 \0LayerEnd\n"
      "LayerEnd\n"s);
  // The LayerEnd behind the NUL is not counted. If it were, two ends would face one start and the
  // file would be refused.
  EXPECT_TRUE(table.isValid());
  EXPECT_EQ(table.layerCount(), 1);
  ASSERT_EQ(table.layers().size(), 1u);
  EXPECT_EQ(table.layers()[0].name, "ab");
  EXPECT_EQ(table.layers()[0].layer, 3);
  EXPECT_EQ(table.layers()[0].datatype, -1);
  EXPECT_EQ(table.layers()[0].height, 6);
  EXPECT_EQ(console_.err(), "");
}

// (Long comments read in pieces: tests/settings/settings_readers_test.cc.)
TEST_F(ProcessFileTest, ALongNameFillsItsPieceAndTheRestIsALine) {
  // 1011 is 1023 less the 12 characters of "LayerStart: ", so the name ends exactly where the
  // piece does.
  const std::string longName(1011, 'n');
  const LayerTable named = read("LayerStart: " + longName + "tail\nLayer: 1\nLayerEnd\nLayer: 2\n");
  EXPECT_FALSE(named.isValid());
  ASSERT_EQ(named.layers().size(), 1u);
  EXPECT_EQ(named.layers()[0].name, longName);
  // "tail" was line 2 and the stray Layer line is line 5.
  EXPECT_EQ(console_.err(),
            "Error: Layer definition outside of LayerStart and LayerEnd on line 5 of process "
            "file.\n");
}

TEST_F(ProcessFileTest, NoticesNameTheLayerAndDatatype) {
  // Each block misses something else: a has no Thickness, b has Show 0 and c has no Height. A
  // written Datatype: -1 reads like a missing one, so c is reported with "(all datatypes)".
  const LayerTable table = read(
      "LayerStart: a\nLayer: 1\nShow: 1\nHeight: 2\nLayerEnd\n"
      "LayerStart: b\nLayer: 2\nDatatype: 7\nShow: 0\nHeight: 2\nThickness: 1\nLayerEnd\n"
      "LayerStart: c\nLayer: 3\nDatatype: -1\nThickness: 1\nShow: 2\nLayerEnd\n");
  ASSERT_EQ(table.layers().size(), 3u);
  EXPECT_EQ(table.layers()[0].show, 1);  // the notice's test is not stored
  EXPECT_EQ(table.layers()[0].thickness, 0);
  EXPECT_EQ(console_.out(),
            "Notice: Not showing layer 1 (all datatypes)\n"
            "Notice: Not showing layer 2 datatype 7\n"
            "Notice: Not showing layer 3 (all datatypes)\n"
            "\n");
}

TEST_F(ProcessFileTest, LookupFollowsFileOrder) {
  const LayerTable allFirst = read(
      "LayerStart: all\nLayer: 5\nLayerEnd\n"
      "LayerStart: two\nLayer: 5\nDatatype: 2\nLayerEnd\n");
  // The first block that matches wins, not the closest one: "all" matches every datatype of layer
  // 5 and hides "two" behind it.
  EXPECT_EQ(allFirst.findLayer(5, 2)->name, "all");
  EXPECT_EQ(allFirst.findLayer(5, -1)->name, "all");
  const LayerTable twoFirst = read(
      "LayerStart: two\nLayer: 5\nDatatype: 2\nLayerEnd\n"
      "LayerStart: all\nLayer: 5\nLayerEnd\n");
  EXPECT_EQ(twoFirst.findLayer(5, 2)->name, "two");
  EXPECT_EQ(twoFirst.findLayer(5, 3)->name, "all");
  // A lookup of -1 is no wildcard: it passes over "two", whose datatype is 2.
  EXPECT_EQ(twoFirst.findLayer(5, -1)->name, "all");
  EXPECT_EQ(twoFirst.findLayer(6, 2), nullptr);
}

}  // namespace
