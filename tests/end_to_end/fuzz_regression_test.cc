// Every input that ever made a fuzz target fail, converted again (tests/fuzz_regressions/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/conversion_run.h"

// Converts each .gds fixture in both scene forms, requiring a properly ended scene from a complete
// run and some message from an incomplete one.
TEST(FuzzRegressionTest, EveryFixtureConvertsOrSaysWhyNot) {
  const std::filesystem::path dir = std::string(LAYRENDER_SOURCE_DIR) + "/tests/fuzz_regressions";
  const LayerTable layers = sky130Layers();
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".gds") continue;
    ++fixtures;
    const std::string name = entry.path().filename().string();
    for (const bool merged : {false, true}) {
      SCOPED_TRACE(merged ? "merged form" : "default form");
      const ConversionRun run = runConversion(bytesOf(TempDir::read(entry.path().string())), layers,
                                              SceneConfig(), std::nullopt, merged);
      if (run.result.complete) {
        EXPECT_TRUE(endsComplete(run.scene, merged)) << name;
        // Non-finite doubles print as inf or nan, so a substring search finds one anywhere in the
        // scene.
        EXPECT_EQ(run.scene.find("inf"), std::string::npos) << name;
        EXPECT_EQ(run.scene.find("nan"), std::string::npos) << name;
      } else {
        // Fails only when both outputs are empty; text on either one is enough.
        EXPECT_FALSE(run.out.empty() && run.err.empty()) << name << ": no message";
      }
    }
  }
  // Without this, a directory holding no .gds file would pass with nothing converted.
  EXPECT_GT(fixtures, 0);
}
