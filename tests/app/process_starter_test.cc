// Tests of the process-file starter: the file it writes reads back as a process file that
// draws every element of the stream, and the command's messages and exit status.
#include "app/process_starter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gds/gds_builder.h"
#include "model/names.h"
#include "settings/layer_table.h"
#include "tests/support/captured_console.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds a census by hand, so that these tests need no stream. By default the database unit is a
// nanometre and the user unit a micrometre. A use lists layer, datatype, boundaries, paths and
// texts; datatype -1 marks texts, or shapes that carry no datatype.
LayerCensus censusOf(std::vector<LayerUse> uses, float unitScale = 0.001f, double metres = 1e-9) {
  LayerCensus census;
  census.uses = std::move(uses);
  census.unitScale = unitScale;
  census.metresPerDbUnit = metres;
  return census;
}

TEST(ProcessStarter, DefaultStackFollowsTheUnits) {
  struct Case {
    float unitScale;
    double metres;
    double step;
    double lift;
  };
  // Both results are in database units. The step is 0.3 micrometres: 3e-7 / 1e-8 = 30 at 10 nm.
  // The lift is 0.2 user units: 0.2 / 0.01 = 20 there, and 0.2 / 1e-6 = 2e5 with the millimetre.
  // Without metres the step comes from the unit scale, 0.3 / 0.001 = 300; with neither, the first
  // case's figures apply.
  const Case cases[] = {
      {0.001f, 1e-9, 300, 200},  // 1 nm database unit, micrometre user unit
      {0.01f, 1e-8, 30, 20},     // 10 nm
      {1e-6f, 1e-9, 300, 2e5},   // user unit of a millimetre: the label stays 0.2 user units
      {0.001f, 0, 300, 200},     // no metres: user units taken as micrometres
      {0, 0, 300, 200},          // no UNITS record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    const StarterStack stack = starterStack(c.unitScale, c.metres);
    EXPECT_DOUBLE_EQ(stack.layerStep, c.step);
    EXPECT_DOUBLE_EQ(stack.textLift, c.lift);
  }
}

// Read back by the converter's own reader, the file is valid, silent, and gives every use
// a shown block of its own, in the stacking order, with distinct names and colours.
TEST(ProcessStarter, FileReadsBackAndServesEveryElement) {
  // The negative layer tests the names: a minus sign cannot stand in an identifier, so it is
  // written as an m. Layers 5 and 9 have blocks for texts alone, which are stacked by another rule
  // than shapes.
  const LayerCensus census = censusOf({{-25536, 3, 1, 0, 0},
                                       {3, 1, 4, 0, 0},
                                       {5, 0, 1, 0, 0},
                                       {5, 2, 1, 2, 0},
                                       {5, -1, 0, 0, 3},  // texts of layer 5
                                       {7, -1, 1, 0, 1},  // shapes without DATATYPE, and a text
                                       {9, -1, 0, 0, 2}});
  const std::string text = starterProcessFile(census, "in.gds");
  CapturedConsole console;
  const LayerTable table = LayerTable::fromText(text, console);
  ASSERT_TRUE(table.isValid()) << console.err();
  EXPECT_EQ(console.err(), "");
  EXPECT_EQ(console.out(), "\n");  // no "Not showing" notice
  // The loops below index the blocks by the position of their use, so a wrong count has to stop
  // the test here.
  ASSERT_EQ(table.layerCount(), 7);
  ASSERT_EQ(table.layers().size(), 7u);

  std::set<std::string> names;
  std::set<std::tuple<float, float, float>> colours;
  for (std::size_t i = 0; i < census.uses.size(); ++i) {
    const LayerUse& use = census.uses[i];
    SCOPED_TRACE(std::to_string(use.layer) + "/" + std::to_string(use.datatype));
    const LayerDef& def = table.layers()[i];
    // Addresses are compared: looking up a use must end at its own block, not at another of the
    // same layer, such as the texts' block for 5/0.
    EXPECT_EQ(table.findLayer(use.layer, use.datatype), &def);
    EXPECT_EQ(def.layer, use.layer);
    EXPECT_EQ(def.datatype, use.datatype);
    EXPECT_NE(def.show, 0);
    EXPECT_TRUE(names.insert(def.name).second);
    // sanitiseName edits in place. A name it leaves alone is already a fit identifier, so names
    // that are distinct here stay distinct after it.
    std::string identifier = def.name;
    sanitiseName(identifier);
    EXPECT_EQ(identifier, def.name);
    // Blocks for texts alone are left out: this test sets no rule for their colour or thickness.
    if (use.boundaries + use.paths > 0) {
      EXPECT_TRUE(colours.insert({def.red, def.green, def.blue}).second);
      EXPECT_EQ(def.thickness, 300);
    }
  }
  // Stacked in order: 300 per shape block; texts 200 above the top of the stack so far.
  const std::vector<float> heights = {0, 300, 600, 900, 1400, 1400, 1900};
  // The first four shape blocks end at 900 + 300 = 1200, which puts the texts of layer 5 at 1400.
  // Layer 7's shapes start from that raised height, not from 1200, and end at 1700, so the texts
  // of layer 9 lie at 1900.
  for (std::size_t i = 0; i < heights.size(); ++i) {
    EXPECT_EQ(table.layers()[i].height, heights[i]) << table.layers()[i].name;
  }
  EXPECT_EQ(table.layers()[4].name, "L5_text");
  EXPECT_EQ(table.layers()[0].name, "Lm25536_3");
  EXPECT_NE(text.find("\"in.gds\""), std::string::npos);
  EXPECT_NE(text.find("# 5/2: 1 boundary, 2 paths\n"), std::string::npos);
}

TEST(ProcessStarter, NamesTheTopStructureWhenItIsNotTheFirst) {
  // The file suggests -t only where the top structure is not the stream's first. Once leaf, the
  // first, is itself the top, no -t may appear.
  LayerCensus census = censusOf({{1, 0, 1, 0, 0}});
  census.firstStructure = "leaf";
  census.topStructures = {"top"};
  EXPECT_NE(starterProcessFile(census, "in.gds").find("-t top\n"), std::string::npos);
  census.topStructures = {"leaf"};
  EXPECT_EQ(starterProcessFile(census, "in.gds").find("-t "), std::string::npos);
}

struct StarterRun {
  int status;
  std::string out;
  std::string err;
};

StarterRun run(std::vector<const char*> args) {
  // The program's name takes the place of argv[0], so that the arguments under test start at
  // argv[1] as on a real command line.
  args.insert(args.begin(), "layrender-process");
  CapturedConsole console;
  const int status = runProcessStarter(static_cast<int>(args.size()), args.data(), console);
  return {status, console.out(), console.err()};
}

std::string asText(const GdsBuilder& s) {
  // The size is passed because a stream holds zero bytes, and a string made from the pointer alone
  // would end at the first of them.
  return std::string(reinterpret_cast<const char*>(s.bytes().data()), s.size());
}

TEST(ProcessStarter, CommandLineMessagesAndExitStatus) {
  TempDir dir;
  const GdsBuilder good = GdsBuilder()
                              .library()
                              .structure("a")
                              .boundary(1, 0, rectangle(0, 0, 1, 1))
                              .endStructure()
                              .endLibrary();
  const std::string goodFile = dir.write("good.gds", asText(good));
  // An ENDLIB record is four bytes, two of length and two of type, so exactly that record is
  // removed and the records before it stay whole.
  const std::string truncated =
      dir.write("cut.gds", asText(good).substr(0, good.size() - 4));  // no ENDLIB
  const std::string text = dir.write("notes.txt", "LayerStart: metal1\n");
  const std::string folder = dir.path("");
  const std::string noShapes = dir.write(
      "empty.gds", asText(GdsBuilder().library().structure("a").endStructure().endLibrary()));

  // Run before the table of cases, whose usage errors must end with this same text. Help that was
  // asked for goes to standard output with status 0; after an error it goes to standard error.
  const StarterRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: layrender-process input.gds > process.txt\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(run({"-h"}).out, help.out);
  EXPECT_EQ(run({"--version"}).out, "layrender-process  version 0.7.2\n");

  struct Case {
    const char* name;
    std::vector<const char*> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"no argument", {}, "Error: Give one GDS2 file.\n\n" + help.out},
      {"two arguments", {"a.gds", "b.gds"}, "Error: Give one GDS2 file.\n\n" + help.out},
      {"an option", {"-x"}, "Error: Unknown option.\n\n" + help.out},
      {"missing file", {"/nonexistent/in.gds"}, "Error: Unable to read \"/nonexistent/in.gds\".\n"},
      {"a directory", {folder.c_str()}, "Error: Unable to read \"" + folder + "\".\n"},
      {"truncated",
       {truncated.c_str()},
       "Error: \"" + truncated + "\" ends before its ENDLIB record: not a whole GDS2 stream.\n"},
      {"not a stream",
       {text.c_str()},
       "Error: \"" + text +
           "\" is not a GDS2 stream (it begins with \"LayerStart: metal1\\n\").\n"},
      {"nothing on a layer",
       {noShapes.c_str()},
       "Error: \"" + noShapes + "\" holds no boundary, path or text; no process file written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StarterRun r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");  // nothing that a redirection would take for a process file
    EXPECT_EQ(r.err, c.err);
  }

  const StarterRun ok = run({goodFile.c_str()});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_NE(ok.out.find("LayerStart: L1_0\nLayer: 1\nDatatype: 0\n"), std::string::npos);
}

// The executable on real layouts: its file lets the converter draw every element without a
// notice of an undefined layer.
TEST(ProcessStarter, ExecutableStartsAFileForRealLayouts) {
  REQUIRE_LAYOUTS();
  TempDir dir;
  for (const char* file : {"sky130/sky130_fd_sc_hd__inv_1.gds", "sky130/advSeal_6um_gen.gds",
                           "gf180mcu/gf180mcu_ocd_io__brk2_5lm.gds"}) {
    SCOPED_TRACE(file);
    const std::string input = layoutPath(file);
    ASSERT_TRUE(std::filesystem::exists(input)) << input;
    const std::string process = dir.path("process.txt");
    // Standard error has a file of its own, so that no message lands in the process file that the
    // converter reads next.
    const std::string start = std::string(LAYRENDER_PROCESS_BINARY) + " " + input + " > " +
                              process + " 2> " + dir.path("err.txt");
    const int status = std::system(start.c_str());
    // WEXITSTATUS has a meaning only for a process that ended by itself, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << start;
    ASSERT_EQ(WEXITSTATUS(status), 0) << TempDir::read(dir.path("err.txt"));
    // Both streams go to one log, so a notice is found whichever of them it was written to.
    const std::string convert = std::string(LAYRENDER_BINARY) + " " + input + " " +
                                dir.path("out.pov") + " -p " + process + " > " +
                                dir.path("out.txt") + " 2>&1";
    const int converted = std::system(convert.c_str());
    const std::string log = TempDir::read(dir.path("out.txt"));
    EXPECT_TRUE(WIFEXITED(converted) && WEXITSTATUS(converted) == 0) << log;
    EXPECT_EQ(log.find("not defined"), std::string::npos) << log;
    EXPECT_EQ(log.find("Not showing"), std::string::npos) << log;
  }
}

}  // namespace
