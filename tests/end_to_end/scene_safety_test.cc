// Hostile names and labels: stream bytes reach the scene only escaped or sanitised, and
// POV-Ray still parses it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "model/names.h"
#include "tests/support/conversion_run.h"

namespace {

// Names and labels that would end a string, a block or a line, start a directive, or are not
// ASCII.
std::vector<std::string> hostileTexts() {
  std::vector<std::string> texts = {
      "a\"b",
      "c\\d",
      "\\",
      "x\\",
      "\"",
      "e\nf\r\ng",
      "#declare",
      "}",
      "\"} #end #declare q = 1; //",
      "/* open",
      "tab\there",
      "caf\xc3\xa9",
      "\x80\xff\xfe",
      "#include \"x.inc\"",
      "\\\"\\\"\\n",
  };
  std::string controls;
  for (int c = 1; c < 32; ++c) controls += static_cast<char>(c);
  controls += '\x7f';
  texts.push_back(controls);
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  texts.push_back(high);
  return texts;
}

LayerTable labelLayers() {
  LayerDef metal;
  metal.name = "m\"1\\ #declare }";
  metal.layer = 68;
  metal.show = 1;
  metal.height = 1000;
  metal.thickness = 500;
  metal.red = 0.8f;
  metal.metal = 1;
  LayerTable table;
  table.addLayer(metal);
  return table;
}

// Each hostile text names a structure (with a box and a label of the same text) placed by
// the top structure, and a missing structure that the top structure places too.
GdsBuilder hostileStream() {
  const std::vector<std::string> texts = hostileTexts();
  GdsBuilder stream;
  stream.library().structure("top");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::int32_t x = static_cast<std::int32_t>(i) * 3000;
    stream.sref(texts[i], {x, 0});
    stream.sref("missing " + texts[i], {x, 5000});
    stream.label(68, {x, -2000}, texts[i], Placement().withMag(0.5), 5);
  }
  stream.endStructure();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    stream.structure(texts[i]);
    stream.boundary(68, 0, rectangle(0, 0, 2000, 1000));
    stream.label(68, {100, 100}, texts[i]);
    stream.endStructure();
  }
  stream.endLibrary();
  return stream;
}

// The bytes of the scene outside its string literals are printable ASCII and line ends.
void expectOnlyPlainTextOutsideStrings(const std::string& scene) {
  bool inString = false;
  for (std::size_t i = 0; i < scene.size(); ++i) {
    const char c = scene[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    const bool plain = c == '\n' || c == '\t' || (c >= ' ' && c <= '~');
    ASSERT_TRUE(plain) << "byte " << static_cast<int>(static_cast<unsigned char>(c)) << " at " << i
                       << " near: " << scene.substr(i < 40 ? 0 : i - 40, 80);
  }
  EXPECT_FALSE(inString) << "a string literal is left open";
}

struct Parse {
  int status;
  std::string log;
};

Parse parseWithPovray(const TempDir& dir, const std::string& scene) {
  const std::string input = dir.write("scene.pov", scene);
  const std::string log = dir.path("povray.log");
  const std::string command = "cd " + dir.path("") + " && povray +I" + input + " +O" +
                              dir.path("scene.png") + " +W16 +H12 -D -P < /dev/null > " + log +
                              " 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::read(log)};
}

bool hasPovray() {
  return std::system("command -v povray > /dev/null 2>&1") == 0;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// POV-Ray exits 0 and reports no parse error; its "Possible Parse Error"s are warnings (the
// gamma setting, non-ASCII characters in a label replaced by blanks).
void expectParsed(const Parse& parse, const std::string& scene) {
  EXPECT_EQ(parse.status, 0) << parse.log << scene;
  // POV-Ray wraps its messages, at a space or within a word: the log without any white space
  // has each message whole, wherever its lines were broken.
  std::string log;
  for (const char c : parse.log) {
    if (c != '\n' && c != ' ' && c != '\r' && c != '\t') log += c;
  }
  EXPECT_EQ(occurrences(log, "ParseError:"), occurrences(log, "PossibleParseError:")) << parse.log;
  EXPECT_EQ(log.find("Fatalerror"), std::string::npos) << parse.log;
}

}  // namespace

TEST(SceneSafetyTest, HostileNamesAndLabelsStayInsideStringsAndIdentifiers) {
  const GdsBuilder stream = hostileStream();
  const ConversionRun run = runConversion(stream.span(), labelLayers());
  ASSERT_TRUE(run.result.complete) << run.out << run.err;
  expectOnlyPlainTextOutsideStrings(run.scene);

  // One declaration per structure (names that sanitise alike are one structure) and the
  // texture: nothing in a name opened another.
  std::set<std::string> structures = {"top"};
  for (const std::string& text : hostileTexts()) structures.insert(sanitisedName(text));
  EXPECT_EQ(occurrences(run.scene, "\n#declare "), structures.size() + 1);
  EXPECT_NE(run.scene.find("#declare tm_1___declare__ = texture{"), std::string::npos);
  EXPECT_NE(run.scene.find("#declare str_a_b = union {"), std::string::npos);
  EXPECT_NE(run.scene.find("\" \"\\\"} #end #declare q = 1; //\" 0.2, 0 "), std::string::npos);

  if (!hasPovray()) GTEST_SKIP() << "povray is not on PATH";
  TempDir dir;
  expectParsed(parseWithPovray(dir, run.scene), run.scene);
}

// A font path that holds a quote and a backslash: POV-Ray reads file names as written, so only
// the quote is escaped.
TEST(SceneSafetyTest, FontPathWithQuoteAndBackslash) {
  TempDir dir;
  const std::string font = dir.path("odd \"font\\ name.ttf");
  const char* installed = "/usr/share/povray-3.7/include/crystal.ttf";
  GdsBuilder stream;
  stream.library().structure("top");
  stream.label(68, {0, 0}, "Hi").boundary(68, 0, rectangle(0, 0, 1000, 500));
  stream.endStructure().endLibrary();
  CapturedConsole console;
  const SceneConfig config =
      SceneConfig::fromText("GlobalStart\nFont: " + font + "\nGlobalEnd\n", console);
  ASSERT_TRUE(config.isValid());
  const ConversionRun run = runConversion(stream.span(), labelLayers(), config);
  ASSERT_TRUE(run.result.complete);
  expectOnlyPlainTextOutsideStrings(run.scene);
  EXPECT_NE(run.scene.find("text{ttf \"" + dir.path("odd \\\"font\\ name.ttf") + "\" \"Hi\""),
            std::string::npos)
      << run.scene;

  if (!hasPovray() || !std::filesystem::exists(installed)) GTEST_SKIP() << "no povray";
  std::filesystem::copy_file(installed, font);
  expectParsed(parseWithPovray(dir, run.scene), run.scene);
}

// Values beyond the float range (a huge user unit, magnification and angle) overflow to
// infinity and NaN; the scene writes finite numbers in their place, as POV-Ray knows no others.
TEST(SceneSafetyTest, NumbersOutsideTheFloatRangeStillParse) {
  GdsBuilder stream;
  stream.library(1e60).structure("top");
  stream.boundary(68, 0, rectangle(0, -5, 1000, 500));
  stream.path(68, 0, 100, {{0, 0}, {0, 2000}}, 2);
  stream.sref("leaf", {0, 0}, Placement().withMag(1e50).withAngle(1e45));
  stream.aref("leaf", 2, 3, {0, 0}, {100, 0}, {0, 300}, Placement().withAngle(1e45));
  stream.label(68, {0, 0}, "big", Placement().withMag(1e70).withAngle(1e40));
  stream.endStructure().structure("leaf").boundary(68, 0, rectangle(0, 0, 1, 1));
  stream.endStructure().endLibrary();
  const ConversionRun run = runConversion(stream.span(), labelLayers());
  ASSERT_TRUE(run.result.complete) << run.err;
  EXPECT_EQ(run.scene.find("inf"), std::string::npos) << run.scene;
  EXPECT_EQ(run.scene.find("nan"), std::string::npos) << run.scene;
  EXPECT_NE(run.scene.find("340282346638528859811704183484516925440.00"), std::string::npos);

  if (!hasPovray()) GTEST_SKIP() << "povray is not on PATH";
  TempDir dir;
  expectParsed(parseWithPovray(dir, run.scene), run.scene);
}

// Placements at the limits of the stream's numbers: points at the ends of 32-bit integers,
// magnifications of 1e-9 and 1e9, of 0 and below, angles of many turns, arrays of no instances.
// Both forms write a complete scene of finite numbers that POV-Ray parses.
TEST(SceneSafetyTest, PlacementsAtTheLimitsParseInBothForms) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  const Placement mirrored = Placement().withStrans(0x8000);
  struct Case {
    const char* name;
    std::function<void(GdsBuilder&)> place;
  };
  const Case cases[] = {
      {"origins at the ends of 32-bit integers",
       [&](GdsBuilder& s) {
         s.sref("leaf", {kHigh, kHigh});
         s.sref("leaf", {kLow, kLow}, mirrored.withAngle(90));
         s.sref("leaf", {kLow, kHigh}, Placement().withAngle(37.5));
       }},
      {"arrays across the whole range",
       [&](GdsBuilder& s) {
         s.aref("leaf", 3, 2, {kLow, kLow}, {kHigh, kLow}, {kLow, kHigh});
         s.aref("leaf", 7, 3, {kHigh, kLow}, {kLow, kHigh}, {kHigh, kHigh},
                mirrored.withAngle(270));
       }},
      {"magnifications of 1e-9 and 1e9",
       [&](GdsBuilder& s) {
         s.sref("leaf", {kHigh, 0}, Placement().withMag(1e-9));
         s.sref("leaf", {0, kLow}, mirrored.withMag(1e9).withAngle(37.5));
         s.aref("leaf", 2, 2, {kLow, 0}, {kHigh, 0}, {kLow, 1000}, Placement().withMag(1e9));
       }},
      {"magnifications of 0 and below",
       [&](GdsBuilder& s) {
         s.sref("leaf", {1000, 0}, Placement().withMag(0));
         s.sref("leaf", {3005, 0}, mirrored.withMag(-2).withAngle(90));
         s.sref("leaf", {5000, 0}, Placement().withMag(-1e-9));
         s.aref("leaf", 2, 3, {0, 5000}, {2000, 5000}, {0, 8000}, Placement().withMag(0));
       }},
      {"angles of many turns",
       [&](GdsBuilder& s) {
         s.sref("leaf", {1000, 0}, Placement().withAngle(1e15 + 37.5));
         s.sref("leaf", {2000, 0}, mirrored.withAngle(-7e75));
         s.aref("leaf", 2, 2, {0, 5000}, {2000, 5000}, {0, 8000}, Placement().withAngle(-3690));
       }},
      {"arrays of no instances",
       [&](GdsBuilder& s) {
         s.aref("leaf", 0, 3, {0, 0}, {0, 0}, {0, 3000});
         s.aref("leaf", 3, 0, {0, 0}, {3000, 0}, {0, 0});
         s.aref("leaf", -3, 2, {0, 0}, {3000, 0}, {0, 2000});
         s.sref("leaf", {1000, 0});
       }},
  };
  const bool povray = hasPovray();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GdsBuilder stream;
    stream.library().structure("leaf").boundary(68, 0, rectangle(0, 0, 1000, 500));
    stream.label(68, {10, 10}, "L").endStructure();
    stream.structure("top").boundary(68, 0, rectangle(-500, -500, 0, 0));
    c.place(stream);
    stream.endStructure().endLibrary();
    for (const bool merged : {false, true}) {
      SCOPED_TRACE(merged ? "merged form" : "default form");
      const ConversionRun run =
          runConversion(stream.span(), labelLayers(), SceneConfig(), std::string("top"), merged);
      ASSERT_TRUE(run.result.complete) << run.err;
      EXPECT_TRUE(endsComplete(run.scene, merged));
      EXPECT_EQ(run.scene.find("inf"), std::string::npos) << run.scene;
      EXPECT_EQ(run.scene.find("nan"), std::string::npos) << run.scene;
      if (!povray) continue;
      TempDir dir;
      expectParsed(parseWithPovray(dir, run.scene), run.scene);
    }
  }
  if (!povray) GTEST_SKIP() << "povray is not on PATH";
}
