// The rules both settings readers share, over a table of the two: long lines read in pieces,
// files read from a path or refused, and arbitrary bytes that never break a reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/layer_table.h"
#include "settings/scene_config.h"
#include "tests/support/captured_console.h"
#include "tests/support/random_text.h"

using namespace std::string_literals;

namespace {

// What a reader made of a file: whether it is valid, and a few of its values as text.
struct Reading {
  bool valid = false;
  std::string values;
};

struct SettingsReader {
  const char* name;
  std::function<Reading(const std::string& text, Console& console)> fromText;
  std::function<Reading(const std::string& path, Console& console)> fromPath;
  // A comment of 1023 bytes, then a keyword outside its block: the rest of the line is a
  // line of its own, so the error names line 2.
  std::string longLine;
  std::string longLineError;
  // A valid file with CRLF line ends, the values read from it and the output it gives.
  std::string file;
  std::string fileValues;
  std::string fileOut;
  // The error for a path that cannot be opened, before and after the path.
  std::string openErrorBefore;
  std::string openErrorAfter;
  // Fragments for arbitrary texts, the first byte and seed of their generator, and what must
  // hold of every reading.
  std::vector<std::string> parts;
  char first;
  unsigned seed;
  std::function<void(const std::string& text)> holds;
};

Reading ofConfig(const SceneConfig& config) {
  return {config.isValid(), config.getFont().value_or("(no font)") + " ambient " +
                                std::to_string(config.getAmbient())};
}

Reading ofProcess(const LayerTable& table) {
  std::string values = std::to_string(table.layerCount()) + " layers";
  for (const LayerDef& l : table.layers()) {
    values += " " + l.name + " thickness " + std::to_string(l.thickness);
  }
  return {table.isValid(), values};
}

const std::vector<SettingsReader>& readers() {
  static const std::vector<SettingsReader> kReaders = {
      {"config file",
       [](const std::string& text, Console& c) { return ofConfig(SceneConfig::fromText(text, c)); },
       [](const std::string& path, Console& c) { return ofConfig(SceneConfig(path, c)); },
       "#" + std::string(1022, '-') + "Ambient: 4\n",
       "Error: Ambient definition outside of GlobalStart and GlobalEnd on line 2 of config "
       "file.\n",
       "GlobalStart\r\nFont: a.ttf\r\nGlobalEnd\r\n",
       "a.ttf ambient 1.200000",
       "",
       "Error: Unable to open config file \"",
       "\"\n",
       {"GlobalStart", "GlobalEnd", "PositionStart", "PositionEnd", "Type: Light", "Type: ",
        "Position: Centre", "Position: ", "XMod: ", "Ambient: ", "Font: ", "ProcessFile: ", "#",
        "\n", "\r\n", "\0"s, " ", "1e40", "-"},
       'G',
       777,
       [](const std::string& text) {
         CapturedConsole console;
         const SceneConfig config = SceneConfig::fromText(text, console);
         // A string value never holds more than 255 bytes, nor a line end.
         for (const auto& value : {config.getProcessFile(), config.getFont()}) {
           if (!value) continue;
           EXPECT_LE(value->size(), 255u);
           EXPECT_EQ(value->find('\n'), std::string::npos);
         }
         EXPECT_EQ(console.out(), "");
       }},
      {"process file",
       [](const std::string& text, Console& c) { return ofProcess(LayerTable::fromText(text, c)); },
       [](const std::string& path, Console& c) { return ofProcess(LayerTable(path, c)); },
       "#" + std::string(1022, 'x') + "Layer: 5\nLayerStart: a\nLayer: 1\nLayerEnd\n",
       "Error: Layer definition outside of LayerStart and LayerEnd on line 2 of process "
       "file.\n",
       "LayerStart: m1\r\nLayer: 1\r\nHeight: 1\r\nThickness: 2\r\nShow: 1\r\nLayerEnd",
       "1 layers m1 thickness 2.000000",
       "\n",
       "Unable to open process file \"",
       "\".\n",
       {"LayerStart: ", "LayerEnd", "Layer: ", "Datatype: ", "Height: ", "Show: 1", "#", "\n",
        "\r\n", "\r", "\0"s, "-", "9999999999", "1e39", " ", "x"},
       'L',
       12345,
       [](const std::string& text) {
         CapturedConsole console;
         const LayerTable table = LayerTable::fromText(text, console);
         // Valid or not, the table never holds more blocks than were counted, and a failure
         // ends with exactly one message.
         EXPECT_LE(table.layers().size(), static_cast<std::size_t>(table.layerCount()));
         if (!table.isValid()) {
           const std::string err = console.err();
           const std::size_t last = err.rfind("\n", err.size() - 2);
           const std::string final = last == std::string::npos ? err : err.substr(last + 1);
           EXPECT_TRUE(final.starts_with("Error: ") || final.starts_with("Invalid process file. "))
               << err;
         }
       }},
  };
  return kReaders;
}

TEST(SettingsReadersTest, LongLinesAreReadInPiecesCountedAsLines) {
  for (const SettingsReader& r : readers()) {
    SCOPED_TRACE(r.name);
    CapturedConsole console;
    EXPECT_FALSE(r.fromText(r.longLine, console).valid);
    EXPECT_EQ(console.err(), r.longLineError);
  }
}

TEST(SettingsReadersTest, ReadFromAPathAndReportFilesThatCannotBeOpened) {
  const std::filesystem::path dir = ::testing::TempDir();
  for (const SettingsReader& r : readers()) {
    SCOPED_TRACE(r.name);
    const std::string path = (dir / "layrender_settings_readers_test.txt").string();
    {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fputs(r.file.c_str(), file);
      std::fclose(file);
    }
    CapturedConsole console;
    const Reading read = r.fromPath(path, console);
    std::filesystem::remove(path);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.values, r.fileValues);
    EXPECT_EQ(console.out(), r.fileOut);

    // A missing file and a folder: the reader's defaults, invalid, and one message.
    const Reading defaults = r.fromText("", console);
    for (const std::string& bad : {(dir / "layrender_no_such_file.txt").string(), dir.string()}) {
      SCOPED_TRACE(bad);
      CapturedConsole refused;
      const Reading missing = r.fromPath(bad, refused);
      EXPECT_FALSE(missing.valid);
      EXPECT_EQ(missing.values, defaults.values);
      EXPECT_EQ(refused.err(), r.openErrorBefore + bad + r.openErrorAfter);
      EXPECT_EQ(refused.out(), "");
    }
  }
}

TEST(SettingsReadersTest, SurviveArbitraryBytes) {
  for (const SettingsReader& r : readers()) {
    SCOPED_TRACE(r.name);
    RandomText texts(r.parts, r.seed);
    for (int round = 0; round < 300; ++round) r.holds(texts.next(r.first));
  }
}

}  // namespace
