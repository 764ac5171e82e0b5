// Tests of where the shipped process files are looked for, and of how much of a stream a
// process file covers.
#include "app/process_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Checks the search for a process file, from the list of candidate folders to the first one
// holding the named file, and the share of a stream's shapes that a layer table covers. The order
// of the folders carries the priority, so an earlier folder hides a file of the same name in a
// later one.
TEST(ProcessChoiceTest, InstalledFilesComeBeforeTheSourceTrees) {
  EXPECT_EQ(processFolders("/opt/lr/bin/layrender-picture", "/src/examples/process"),
            (std::vector<std::string>{"/opt/lr/share/layrender/process", "/src/examples/process"}));
  // Without a program path there is no installed folder to derive, so only the source folder
  // remains.
  EXPECT_EQ(processFolders("", "/src/examples/process"),
            std::vector<std::string>{"/src/examples/process"});

  TempDir dir;
  std::filesystem::create_directories(dir.path("a"));
  std::filesystem::create_directories(dir.path("b"));
  dir.write("b/sky130.txt", "LayerStart: x\nLayerEnd\n");
  dir.write("a/gf180mcu.txt", "LayerStart: x\nLayerEnd\n");
  dir.write("b/gf180mcu.txt", "LayerStart: x\nLayerEnd\n");
  const std::vector<std::string> folders = {dir.path("a"), dir.path("b")};
  // Folder a lacks this file, so the search goes on to b; gf180mcu is in both and a wins.
  EXPECT_EQ(shippedProcessFile(folders, "sky130"), dir.path("b") + "/sky130.txt");
  EXPECT_EQ(shippedProcessFile(folders, "gf180mcu"), dir.path("a") + "/gf180mcu.txt");
  EXPECT_EQ(shippedProcessFile(folders, "ihp"), std::nullopt);
}

TEST(ProcessChoiceTest, CoverageCountsShapesWhoseLayerIsDefinedDrawnOrNot) {
  LayerCensus census;
  census.uses = {{68, 20, 6, 2, 50},  // 8 shapes; texts do not count
                 {68, 16, 1, 0, 0},   // defined, hidden: covered
                 {235, 4, 1, 0, 0}};  // not defined
  LayerTable table;
  LayerDef def;
  def.layer = 68;
  def.datatype = 20;
  def.show = 1;
  table.addLayer(def);
  def.datatype = 16;
  def.show = 0;
  table.addLayer(def);
  // Covered shapes are 8 + 1 of 10 in all.
  EXPECT_DOUBLE_EQ(shapeCoverage(census, table), 0.9);
  // An empty census gives 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(shapeCoverage(LayerCensus{}, table), 0);
}

TEST(ProcessChoiceTest, TheFileThatDrawsMostOfThoseThatCoverMostIsChosen) {
  LayerCensus census;
  census.uses = {{68, 20, 6, 2, 50},  // 8 shapes, drawn
                 {68, 16, 2, 0, 0},   // hidden
                 {235, 4, 0, 0, 0}};  // texts alone do not count
  LayerTable table;
  LayerDef def;
  def.layer = 68;
  def.datatype = 20;
  def.show = 1;
  table.addLayer(def);
  def.datatype = -1;
  def.show = 0;
  table.addLayer(def);
  EXPECT_DOUBLE_EQ(drawnShare(census, table), 0.8);
  EXPECT_DOUBLE_EQ(drawnShare(LayerCensus{}, table), 0);

  struct Case {
    std::vector<ProcessFit> fits;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      // The logo whose layers both files define, which only the second draws.
      {{{1.0, 0.0}, {1.0, 0.9}}, 1},
      // Covering most is needed; drawing the most then decides, the first of a tie.
      {{{0.5, 0.5}, {0.6, 0.1}}, 1},
      {{{0.9, 0.4}, {0.8, 0.4}, {1.0, 0.3}}, 0},
      {{{0.5, 0.5}, {0.2, 0.2}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bestFit(c.fits), c.chosen);

  EXPECT_EQ(drawnShareNotice("p.txt", 0.5), "");
  EXPECT_EQ(drawnShareNotice("p.txt", 0.499),
            "Notice: p.txt draws 49% of the layout's shapes; the others lie on its hidden layers "
            "or on none of its layers: --pdk or --process chooses another file.\n");
  EXPECT_EQ(drawnShareNotice("p.txt", 0.004).substr(0, 32), "Notice: p.txt draws under 1% of ");
  EXPECT_EQ(drawnShareNotice("p.txt", 0).substr(0, 26), "Notice: p.txt draws 0% of ");
}
