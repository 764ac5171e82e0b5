// Framing a picture: the frame and the window's grid rectangle for each way of cutting out.
#include "app/picture_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "tests/support/read_stream.h"

namespace {

// A rectangle of the frame or the ground: xmin, xmax, ymin, ymax (user units, as near as a
// float's size of a database unit gives them).
struct Rect {
  double xmin, xmax, ymin, ymax;
};

void expectRect(double xmin, double xmax, double ymin, double ymax, const Rect& want) {
  EXPECT_NEAR(xmin, want.xmin, 1e-7 * (1 + std::abs(want.xmin)));
  EXPECT_NEAR(xmax, want.xmax, 1e-7 * (1 + std::abs(want.xmax)));
  EXPECT_NEAR(ymin, want.ymin, 1e-7 * (1 + std::abs(want.ymin)));
  EXPECT_NEAR(ymax, want.ymax, 1e-7 * (1 + std::abs(want.ymax)));
}

class PictureFrameTest : public ::testing::Test {
 protected:
  // "top": a 10 x 5 um rectangle from (0, 0) on layer 1 (0.2 to 0.25 um up), at `userUnit` user
  // units per database unit and `metres` per database unit.
  void read(double userUnit = 0.001, double metres = 1e-9) {
    GdsBuilder gds;
    const int um = static_cast<int>(std::lround(1e-6 / metres));
    gds.library(userUnit, metres)
        .structure("top")
        .boundary(1, 0, rectangle(0, 0, 10 * um, 5 * um))
        .endStructure()
        .endLibrary();
    const ReadOutcome outcome = readStream(gds.span(), layers_, library_);
    ASSERT_EQ(outcome.result.end, StreamEnd::EndLib) << outcome.err;
    units_ = layoutUnits(outcome.result);
  }

  std::optional<PictureFraming> frame(const PictureOptions& o) {
    return framePicture(o, *library_.cellAt(0), library_, units_, "the process", console_);
  }

  LayerTable layers_ = tableOf({{"metal1", 1, -1, 200, 50, 1}});
  CellLibrary library_;
  LayoutUnits units_;
  CapturedConsole console_;
};

TEST_F(PictureFrameTest, TheUnitsOfTheStreamInMicrometresAndOnTheGrid) {
  struct Case {
    double userUnit, metres;
    double micronsPerUserUnit;
    std::int64_t gridOf2_5um;
  };
  const Case cases[] = {
      {0.001, 1e-9, 1, 2500},   // the PDKs' own: a user unit of 1 um, a grid of 1 nm
      {1, 1e-9, 0.001, 2500},   // a user unit of one database unit
      {0.0005, 5e-9, 10, 500},  // a 5 nm grid, a user unit of 10 um
      {0.001, 0, 1, 2500},      // no size of a database unit: a user unit is 1 um
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.userUnit) + " " + std::to_string(c.metres));
    StreamResult read;
    read.unitScale = static_cast<float>(c.userUnit);
    read.metresPerDbUnit = c.metres;
    const LayoutUnits units = layoutUnits(read);
    EXPECT_NEAR(units.micronsPerUserUnit, c.micronsPerUserUnit, 1e-6 * c.micronsPerUserUnit);
    EXPECT_EQ(units.gridPoint(2.5), c.gridOf2_5um);
    EXPECT_NEAR(units.userUnits(units.microns(3)), 3, 1e-12);
  }
  // The nearest grid point; far beyond any stream's range, held at 1e15.
  LayoutUnits nm;
  nm.unitScale = 0.001f;
  EXPECT_EQ(nm.gridPoint(0.0014), 1);
  EXPECT_EQ(nm.gridPoint(-0.0016), -2);
  EXPECT_EQ(nm.gridPoint(1e300), 1'000'000'000'000'000);
}

// Each way of cutting out a rectangle: the frame (user units), its ground and the window's
// rectangle on the grid (database units).
TEST_F(PictureFrameTest, TheFrameAndTheWindowOfEachCut) {
  read();
  struct Case {
    const char* name;
    std::optional<Box<double>> window;
    std::optional<Cut> cut;
    Rect frame;
    std::optional<Rect> ground;
    std::optional<Box<std::int64_t>> grid;
    const char* notice;
  };
  // The margin about the top: 2 % of its larger side, 0.2 um.
  const Case cases[] = {
      {"the whole top", std::nullopt, std::nullopt, {0, 10, 0, 5}, std::nullopt, std::nullopt, ""},
      {"a window inside",
       Box<double>{2, 1, 5.0004, 3},
       std::nullopt,
       {2, 5.0004, 1, 3},
       Rect{2, 5.0004, 1, 3},
       Box<std::int64_t>{2000, 1000, 5000, 3000},
       ""},
      {"a window over an edge",
       Box<double>{8, -2, 12, 2},
       std::nullopt,
       {8, 10, 0, 2},
       Rect{8, 10, 0, 2},
       Box<std::int64_t>{8000, -2000, 12000, 2000},
       ""},
      {"a cut along x, the lesser side kept",
       std::nullopt,
       Cut{true, 4, false},
       {0, 4, 0, 5},
       Rect{0, 4, 0, 5},
       Box<std::int64_t>{-200, -200, 4000, 5200},
       ""},
      {"a cut along y, the greater side kept",
       std::nullopt,
       Cut{false, 2, true},
       {0, 10, 2, 5},
       Rect{0, 10, 2, 5},
       Box<std::int64_t>{-200, 2000, 10200, 5200},
       ""},
      {"a cut beyond the top: one micrometre kept",
       std::nullopt,
       Cut{true, 30, true},
       {30, 31, -0.2, 5.2},
       Rect{30, 31, -0.2, 5.2},
       Box<std::int64_t>{30000, -200, 31000, 5200},
       "Notice: The window lies outside top, which covers 0.00 to 10.00 x 0.00 to 5.00 um; the "
       "picture shows nothing.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureOptions o;
    o.window = c.window;
    o.cut = c.cut;
    CapturedConsole console;
    const std::optional<PictureFraming> framing =
        framePicture(o, *library_.cellAt(0), library_, units_, "the process", console);
    ASSERT_TRUE(framing.has_value()) << console.err();
    const PictureFrame& f = framing->frame;
    expectRect(f.xmin, f.xmax, f.ymin, f.ymax, c.frame);
    // The heights the shapes fill, in user units.
    EXPECT_NEAR(f.bottom, 0.2, 1e-6);
    EXPECT_NEAR(f.top, 0.25, 1e-6);
    ASSERT_EQ(f.ground.has_value(), c.ground.has_value());
    if (c.ground)
      expectRect(f.ground->xmin, f.ground->xmax, f.ground->ymin, f.ground->ymax, *c.ground);
    ASSERT_EQ(framing->window.has_value(), c.grid.has_value());
    if (c.grid) {
      EXPECT_EQ(framing->window->xmin, c.grid->xmin);
      EXPECT_EQ(framing->window->ymin, c.grid->ymin);
      EXPECT_EQ(framing->window->xmax, c.grid->xmax);
      EXPECT_EQ(framing->window->ymax, c.grid->ymax);
    }
    EXPECT_EQ(console.err(), c.notice);
  }
}

TEST_F(PictureFrameTest, ATopThatDrawsNothingOrAWindowBeyondTheGridIsAnError) {
  read();
  PictureOptions o;
  o.window = Box<double>{0, 0, 3e6, 1};  // 3 m: beyond the 32-bit coordinates at 1 nm
  EXPECT_FALSE(frame(o).has_value());
  EXPECT_EQ(console_.err(),
            "Error: The window reaches beyond the stream's 32-bit coordinates (-2147483648 to "
            "2147483647 database units); no picture.\n");

  GdsBuilder empty;
  empty.library().structure("blank").endStructure().endLibrary();
  CellLibrary library;
  readStream(empty.span(), layers_, library);
  CapturedConsole console;
  EXPECT_FALSE(
      framePicture(PictureOptions{}, *library.cellAt(0), library, units_, "the process", console)
          .has_value());
  EXPECT_EQ(console.err(),
            "Error: blank draws nothing on the shown layers of the process; no "
            "picture.\n");
}

}  // namespace
