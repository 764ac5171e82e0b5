// The merged form (-m) through the whole conversion: geometry where the default form puts it,
// but exact on the grid; declarations, exact placements and messages; degenerate shapes and
// units.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "gds/record_type.h"
#include "scene/emission.h"
#include "scene/label_mesh.h"
#include "scene/merged_emission.h"
#include "scene/merged_tiles.h"
#include "tests/support/conversion_run.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<Xy> rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

struct Extent {
  double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::max()};
  double high[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
  void add(double x, double y, double z) {
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], v[i]);
      high[i] = std::max(high[i], v[i]);
    }
  }
};

// The corners of every "prism{h1,h2,n,<x,y>...}" of a default scene: x, y and, once turned,
// z from -h2 to -h1.
Extent prismExtent(const std::string& scene) {
  Extent extent;
  for (std::size_t at = scene.find("prism{"); at != std::string::npos;
       at = scene.find("prism{", at + 1)) {
    std::istringstream in(scene.substr(at + 6));
    double h1 = 0, h2 = 0;
    int n = 0;
    char c = 0;
    in >> h1 >> c >> h2 >> c >> n;
    for (int i = 0; i < n; ++i) {
      double x = 0, y = 0;
      in >> c >> c >> x >> c >> y >> c;
      extent.add(x, y, -h1);
      extent.add(x, y, -h2);
    }
  }
  return extent;
}

// The vertices of every mesh of a merged scene, placed by the mesh's stretch, translate and
// scale.
std::vector<std::array<double, 3>> meshVertices(const std::string& scene) {
  std::vector<std::array<double, 3>> all;
  for (std::size_t at = scene.find("mesh2{vertex_vectors{"); at != std::string::npos;
       at = scene.find("mesh2{vertex_vectors{", at + 1)) {
    std::istringstream in(scene.substr(at + 21));
    int n = 0;
    in >> n;
    std::vector<std::array<double, 3>> vertices(static_cast<std::size_t>(n));
    char c = 0;
    for (auto& v : vertices) in >> c >> c >> v[0] >> c >> v[1] >> c >> v[2] >> c;
    // "[scale <1,1,T> ]translate <tx,ty,tz> scale S}"
    const std::size_t placed = scene.find(" translate <", at);
    double stretch = 1;
    const std::size_t stretched = scene.rfind(" scale <1,1,", placed);
    if (stretched != std::string::npos && stretched > at && scene.find('}', stretched) > placed) {
      stretch = std::stod(scene.substr(stretched + 12));
    }
    std::istringstream tail(scene.substr(placed + 12));
    double tx = 0, ty = 0, tz = 0, scale = 0;
    std::string word;
    tail >> tx >> c >> ty >> c >> tz >> c >> word >> scale;
    EXPECT_EQ(word, "scale");
    for (auto& v : vertices) {
      all.push_back({(v[0] + tx) * scale, (v[1] + ty) * scale, (v[2] * stretch + tz) * scale});
    }
  }
  return all;
}

class MergedFormTest : public testing::Test {
 protected:
  ConversionRun convert(const GdsBuilder& stream, bool merged,
                        const std::optional<std::string>& top = std::nullopt) {
    return runConversion(stream.span(), layers_, SceneConfig(), top, merged);
  }

  const LayerTable layers_ = sky130Layers();
};

TEST_F(MergedFormTest, GeometryLandsWhereTheDefaultFormPutsIt) {
  GdsBuilder stream;
  stream.library().structure("top");
  stream.boundary(68, 20, rectangle(-1230, 400, 5000, 2470));  // met1
  stream.boundary(66, 20, rectangle(100, -3000, 900, 8000));   // poly
  stream.boundary(68, 20, {{5000, 400}, {7000, 400}, {6000, 1900}, {5000, 400}});
  stream.endStructure().endLibrary();
  const ConversionRun plain = convert(stream, false);
  const ConversionRun merged = convert(stream, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  EXPECT_EQ(merged.err, "");
  const Extent expected = prismExtent(plain.scene);
  Extent found;
  for (const auto& v : meshVertices(merged.scene)) found.add(v[0], v[1], v[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(found.low[i], expected.low[i], 0.0051) << "axis " << i;
    EXPECT_NEAR(found.high[i], expected.high[i], 0.0051) << "axis " << i;
  }
  // The preamble is that of the default form; the top cell, placed once, is written in place
  // after its name instead of declared and placed.
  const std::string preamble = plain.scene.substr(0, plain.scene.find("#declare str_"));
  EXPECT_EQ(merged.scene.substr(0, preamble.size()), preamble);
  EXPECT_TRUE(plain.scene.ends_with("object { str_top }\n"));
  EXPECT_EQ(merged.scene.substr(preamble.size(), 17), "// str_top\nmesh2{");
  EXPECT_EQ(merged.scene.find("str_top", preamble.size() + 5), std::string::npos);
  EXPECT_EQ(merged.out, plain.out);
}

// The default form writes coordinates in hundredths of a user unit (of a micrometre here),
// which moves the 5 nm edges of sky130 shapes; the merged form keeps them on the grid.
TEST_F(MergedFormTest, FiveNanometreEdgesOfSky130StayWhereTheyAre) {
  REQUIRE_LAYOUTS();
  const std::vector<std::byte> cell = layoutBytes("sky130/sky130_fd_sc_hd__inv_1.gds");
  ASSERT_FALSE(cell.empty());
  // The shapes alone: labels are not on the grid.
  const ConversionRun merged =
      runConversion(cell, sky130LayersWithoutLabels(), SceneConfig(), std::nullopt, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  std::set<long> oddFive;  // x in nm, an odd multiple of 5
  for (const auto& v : meshVertices(merged.scene)) {
    for (int i = 0; i < 2; ++i) {
      const double nm = v[static_cast<std::size_t>(i)] * 1000;
      EXPECT_NEAR(nm, std::round(nm), 1e-6) << "off the grid";
      const long grid = std::lround(nm);
      EXPECT_EQ(grid % 5, 0);
      if (i == 0 && grid % 10 != 0) oddFive.insert(grid);
    }
  }
  ASSERT_FALSE(oddFive.empty());
  // The default form cannot write such an x: "0.145" comes out as "0.14" or "0.15".
  const ConversionRun plain = runConversion(cell, layers_);
  for (const long x : oddFive) {
    char text[32];
    std::snprintf(text, sizeof text, ",<%.3f,", static_cast<double>(x) / 1000);
    EXPECT_EQ(plain.scene.find(text), std::string::npos) << text;
  }
}

TEST_F(MergedFormTest, DeclarationsTextsAndExactPlacements) {
  GdsBuilder stream;
  stream.library();
  stream.structure("leaf").boundary(68, 20, rectangle(0, 0, 460, 2720));
  stream.boundary(68, 20, rectangle(400, 0, 900, 300)).endStructure();  // merged with the first
  stream.structure("label").label(67, {10, 10}, "A").endStructure();
  stream.structure("hollow").boundary(236, 0, rectangle(0, 0, 10, 10)).endStructure();
  stream.structure("top");
  stream.sref("leaf", {1005, -35}, Placement().withAngle(90).withStrans(0x8000));
  stream.aref("leaf", 3, 2, {0, 5000}, {3000, 5000}, {0, 11000});
  stream.sref("label", {0, 0});
  stream.sref("hollow", {0, 0});  // draws nothing: left out
  stream.label(67, {5, 5}, "top");
  stream.boundary(66, 20, rectangle(0, 0, 100, 100));
  stream.endStructure().endLibrary();
  const ConversionRun merged = convert(stream, true, std::string("top"));
  ASSERT_TRUE(merged.result.complete) << merged.err;
  // A cell of one object is that object; one that draws nothing is not declared.
  EXPECT_NE(merged.scene.find("#declare str_leaf = mesh2{vertex_vectors{12\n"), std::string::npos);
  // A text is an instance of its string's mesh, declared once; one of several glyphs placed
  // once is an instance of each glyph's mesh, the layer's in one union that gives the texture.
  // A structure placed once is a macro that its placement calls; one placed more often is
  // declared.
  EXPECT_NE(merged.scene.find("#macro str_label()\nobject{lbl_"), std::string::npos);
  std::size_t strings = 0;
  for (std::size_t at = merged.scene.find("#declare lbl_"); at != std::string::npos;
       at = merged.scene.find("#declare lbl_", at + 1)) {
    ++strings;
  }
  EXPECT_EQ(strings, 4u) << "A, and the glyphs of top: t, o, p";
  const std::size_t topAt = merged.scene.find("// str_top\n");
  ASSERT_NE(topAt, std::string::npos);
  const std::string top = merged.scene.substr(topAt);
  const std::size_t unionAt = top.find("union{\nobject{lbl_");
  ASSERT_NE(unionAt, std::string::npos) << top;
  const std::string labels = top.substr(unionAt, top.find("texture{", unionAt) - unionAt);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), '\n'), 4) << labels;
  EXPECT_NE(merged.scene.find("// str_top\nunion {\nmesh2{"), std::string::npos);
  EXPECT_NE(merged.scene.find("object{lbl_"), std::string::npos);
  EXPECT_EQ(merged.scene.find("text{"), std::string::npos);
  EXPECT_EQ(merged.scene.find("str_hollow"), std::string::npos);
  EXPECT_NE(merged.scene.find("// str_top\nunion {\nmesh2{"), std::string::npos);
  // The lines that start with one of `starts`, in order.
  const auto lines = [](const std::string& scene, std::initializer_list<const char*> starts) {
    std::vector<std::string> found;
    std::istringstream in(scene);
    for (std::string line; std::getline(in, line);) {
      for (const char* start : starts) {
        if (line.rfind(start, 0) == 0) {
          found.push_back(line);
          break;
        }
      }
    }
    return found;
  };
  // The placements in whole nanometres at the meshes' scale: the mirror, the turn about the
  // origin, the origin; the array's instances a whole pitch apart.
  EXPECT_EQ(lines(merged.scene.substr(merged.scene.find("// str_top")),
                  {"object{str", "#declare col", "#declare row", "#while", "\t#", "\t\t", "#end"}),
            (std::vector<std::string>{
                "object{str_leaf scale <1,-1,1> rotate <0,0,90> translate <1005,-35,0>*0.001}",
                "object{str_label() translate <0,0,0>*0.001}",
                "#declare colcount = 0;",
                "#while (colcount < 3)",
                "\t#declare rowcount = 0;",
                "\t#while (rowcount < 2)",
                "\t\tobject{str_leaf translate <0+1000*colcount,5000+3000*rowcount,0>*0.001}",
                "\t\t#declare rowcount = rowcount + 1;",
                "\t#end",
                "\t#declare colcount = colcount + 1;",
                "#end",
            }));
}

// A structure placed once is a macro that makes it where it is placed, so that POV-Ray holds it
// once rather than as a declaration and its copy; a chain of them deeper than POV-Ray nests
// calls is broken by declarations, and a structure placed twice is declared. POV-Ray renders
// it all.
TEST_F(MergedFormTest, StructuresPlacedOnceAreMacrosNestedNoDeeperThanPovRayTakes) {
  constexpr int kLevels = 40;
  GdsBuilder stream;
  stream.library().structure("leaf").boundary(68, 20, rectangle(0, 0, 100, 100)).endStructure();
  stream.structure("c" + std::to_string(kLevels - 1)).sref("leaf", {0, 0}).sref("leaf", {200, 0});
  stream.endStructure();
  for (int level = kLevels - 2; level >= 0; --level) {
    stream.structure("c" + std::to_string(level)).sref("c" + std::to_string(level + 1), {0, 300});
    stream.boundary(68, 20, rectangle(0, 0, 100, 100)).endStructure();
  }
  stream.endLibrary();
  const ConversionRun merged = convert(stream, true, std::string("c0"));
  ASSERT_TRUE(merged.result.complete) << merged.err;
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = merged.scene.find(what); at != std::string::npos;
         at = merged.scene.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  // c39 to c24 are 16 nested calls, c23 is declared, c22 to c7 are 16 more, c6 is declared,
  // c5 to c1 are 5; c0 is written in place.
  EXPECT_EQ(count("#macro str_c"), 37u);
  EXPECT_EQ(count("#declare str_"), 3u);
  for (const char* declared :
       {"#declare str_leaf = ", "#declare str_c23 = ", "#declare str_c6 = "}) {
    EXPECT_NE(merged.scene.find(declared), std::string::npos) << declared;
  }
  EXPECT_NE(merged.scene.find("object{str_c24() translate"), std::string::npos);
  EXPECT_NE(merged.scene.find("object{str_c23 translate"), std::string::npos);
  EXPECT_EQ(count("object{str_leaf translate"), 2u);
  // What POV-Ray holds: a macro's structure once where it is called, a declared one once more
  // by itself, and what a declaration calls once in it and once in each copy. Each c is a
  // union and a mesh (c39 a union of two references): c1 to c5 once (10 objects), c6 twice
  // (4), c7 to c22 twice (64), c23 three times (6), c24 to c39 three times (93), the leaf
  // 2 x 3 + 1 times (7), the top once (2).
  ASSERT_TRUE(merged.result.estimate.has_value());
  EXPECT_EQ(merged.result.estimate->objects, 186u);

  TempDir dir;
  if (shell("povray --version", dir).status != 0) GTEST_SKIP() << "povray is not on PATH";
  const std::string scene = dir.write("chain.pov", merged.scene);
  const Shell run = shell("povray +I" + scene + " +O" + dir.path("chain.png") +
                              " -D -P +W64 +H48 +L/usr/share/povray-3.7/include",
                          dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("Too many nested"), std::string::npos) << run.err;
}

TEST_F(MergedFormTest, DegenerateShapesAreLeftOutWithANotice) {
  GdsBuilder stream;
  stream.library().structure("top");
  stream.boundary(68, 20, {{0, 0}, {100, 0}, {200, 0}, {0, 0}});       // on one line
  stream.boundary(68, 20, {{0, 0}, {100, 100}});                       // two points
  stream.path(68, 20, 0, {{0, 0}, {500, 0}});                          // no width
  stream.path(68, 20, 1, {{0, 500}, {500, 500}});                      // 1 nm: drawn here only
  stream.path(68, 20, 100, {{0, 1000}, {500, 1000}, {200, 1000}}, 2);  // folds back
  stream.boundary(68, 20, {{0, 2000}, {100, 2100}, {100, 2000}, {0, 2100}, {0, 2000}});  // bow tie
  stream.endStructure().endLibrary();
  const ConversionRun merged = convert(stream, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  EXPECT_NE(merged.out.find("Notice: Structure top: 3 shapes that enclose no area are left out.\n"),
            std::string::npos)
      << merged.out;
  // The width of 1 nm puts the mesh on half nanometres.
  EXPECT_NE(merged.scene.find(" scale 0.0005}"), std::string::npos);
  EXPECT_EQ(merged.scene.find("prism{"), std::string::npos);
  // Nothing drawable at all: the top cell is still written, as an empty union.
  GdsBuilder empty;
  empty.library().structure("top");
  empty.boundary(68, 20, {{0, 0}, {100, 0}, {0, 0}});
  empty.endStructure().endLibrary();
  const ConversionRun nothing = convert(empty, true);
  EXPECT_TRUE(nothing.result.complete);
  EXPECT_TRUE(nothing.scene.ends_with("// str_top\nunion {\n}\n"));
  EXPECT_NE(nothing.out.find("Notice: Structure top: 1 shape that encloses no area is left out."),
            std::string::npos);
}

// The merged form draws a path's extensions, so it does not call them unsupported; the default
// form, which leaves them out, goes on saying so once each.
TEST_F(MergedFormTest, ExtensionsItDrawsAreNotCalledUnsupported) {
  GdsBuilder stream;
  stream.library().structure("top");
  for (int i = 0; i < 2; ++i) {
    stream.record(RecordType::Path)
        .int16s(RecordType::Layer, {68})
        .int16s(RecordType::Datatype, {20});
    stream.int16s(RecordType::PathType, {4}).int32s(RecordType::Width, {100});
    stream.int32s(RecordType::BgnExtn, {30}).int32s(RecordType::EndExtn, {70});
    stream.points({{0, 1000 * i}, {500, 1000 * i}}).record(RecordType::EndEl);
  }
  stream.endStructure().endLibrary();
  const ConversionRun merged = convert(stream, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  EXPECT_EQ(merged.out.find("Unsupported GDS2 record type"), std::string::npos) << merged.out;
  // The extensions are in the mesh: the outline runs from -30 to 570 nm.
  Extent extent;
  for (const auto& v : meshVertices(merged.scene)) extent.add(v[0], v[1], v[2]);
  EXPECT_NEAR(extent.low[0], -0.03, 1e-9);
  EXPECT_NEAR(extent.high[0], 0.57, 1e-9);
  const ConversionRun plain = convert(stream, false);
  EXPECT_NE(plain.out.find("Unsupported GDS2 record type: BGNEXTN\n"), std::string::npos);
  EXPECT_NE(plain.out.find("Unsupported GDS2 record type: ENDEXTN\n"), std::string::npos);
}

// A stream without a usable size of a database unit (zero, negative, missing, below 1e-12 or
// above 1e12): the merged form draws its geometry, places its references, arrays and texts and
// sets its camera at one user unit per database unit alike, with a notice; its scene is that
// of a unit of 1. The default form goes on writing what the stream's unit gives, without a
// word: every coordinate 0.00 for a unit of 0 or none.
TEST_F(MergedFormTest, UnusableUnitsAreOneUserUnitThroughout) {
  const auto stream = [](std::optional<double> unit) {
    GdsBuilder s;
    if (unit) {
      s.library(*unit);
    } else {
      s.int16s(RecordType::Header, {600});
      s.int16s(RecordType::BgnLib, {2024, 1, 2, 3, 4, 5, 2024, 1, 2, 3, 4, 5});
      s.text(RecordType::LibName, "lib");
    }
    s.structure("leaf").boundary(68, 20, rectangle(0, 0, 10, 20)).endStructure();
    s.structure("top").boundary(66, 20, rectangle(0, 0, 4000, 3000));
    s.sref("leaf", {1000, 500});
    s.aref("leaf", 3, 2, {0, 2000}, {300, 2000}, {0, 2400});
    s.label(67, {100, 100}, "X");
    s.endStructure().endLibrary();
    return s;
  };
  const std::string top = "top";
  const ConversionRun one = convert(stream(1.0), true, top);
  ASSERT_TRUE(one.result.complete) << one.err;
  for (const char* placed :
       {"object{str_leaf translate <1000,500,0>*1}",
        "translate <0+100*colcount,2000+200*rowcount,0>*1}", "location <2000.00,1500.00,-3600.00>",
        " scale <1,1,360> translate <0,0,-1736.1> scale 1}",
        // The label's instance: its top at minus its height; its string's base 0.2 below.
        ",-1236.1> texture{tli1_label}}", ",0.2>}\nface_indices{"}) {
    EXPECT_NE(one.scene.find(placed), std::string::npos) << placed << "\n" << one.scene;
  }
  const std::string notice =
      "Notice: The stream gives no usable size of a database unit; the merged geometry is drawn "
      "at one user unit per database unit.\n";
  EXPECT_EQ(one.out.find(notice), std::string::npos);
  for (const std::optional<double> unit :
       {std::optional<double>(0.0), std::optional<double>(-0.001), std::optional<double>(1e-20),
        std::optional<double>(1e20), std::optional<double>()}) {
    SCOPED_TRACE(unit ? std::to_string(*unit) : std::string("no UNITS"));
    const ConversionRun merged = convert(stream(unit), true, top);
    EXPECT_TRUE(merged.result.complete);
    EXPECT_NE(merged.out.find(notice), std::string::npos) << merged.out;
    EXPECT_EQ(merged.scene, one.scene);
    const ConversionRun plain = convert(stream(unit), false, top);
    EXPECT_TRUE(plain.result.complete);
    EXPECT_EQ(plain.out.find("Notice: The stream gives"), std::string::npos);
    if (!unit || *unit == 0) {
      EXPECT_NE(plain.scene.find("object{str_leaf translate <0.00,0.00,0> }"), std::string::npos);
      EXPECT_NE(plain.scene.find("location <0.00,0.00,-1.00>"), std::string::npos) << plain.scene;
    }
  }
  GdsBuilder usable;
  usable.library(0.0025, 2.5e-9).structure("top").boundary(68, 20, rectangle(0, 0, 10, 20));
  usable.endStructure().endLibrary();
  EXPECT_NE(convert(usable, true).scene.find(" scale 0.0025}"), std::string::npos);
}

TEST_F(MergedFormTest, BoundingBoxModeIsTheDefaultFormsWhateverTheForm) {
  GdsBuilder stream;
  stream.library().structure("top").boundary(68, 20, rectangle(0, 0, 1000, 2000));
  stream.endStructure().endLibrary();
  std::string scenes[2];
  for (const bool merged : {false, true}) {
    CapturedConsole console;
    SceneSink scene;
    ConversionRequest request;
    request.layers = layers_;
    request.boundingBoxMode = true;
    request.inputName = "in.gds";
    request.mergedGeometry = merged;
    EXPECT_TRUE(convertStream(stream.span(), request, scene, console).complete);
    scenes[merged ? 1 : 0] = scene.text();
  }
  EXPECT_EQ(scenes[0].find("#declare str_"), std::string::npos);
  EXPECT_EQ(scenes[1], scenes[0]);
}

// Cells are prepared side by side; the scene is the same on one thread as on four, and as
// when each cell is merged only as it is declared.
TEST_F(MergedFormTest, SceneOfAHierarchyWhateverTheThreads) {
  REQUIRE_LAYOUTS();
  const std::vector<std::byte> stream = layoutBytes("sky130/sky130_fd_sc_hd__macro_sparecell.gds");
  ASSERT_FALSE(stream.empty());
  const std::optional<std::string> noFont;
  std::string scenes[3];
  for (int run = 0; run < 3; ++run) {
    CellLibrary library;
    GridGeometry grid;
    CapturedConsole console;
    readLibrary(stream, layers_, library, console, {}, {}, &grid);
    Cell* top = library.findCell(std::string_view("sky130_fd_sc_hd__macro_sparecell"));
    ASSERT_NE(top, nullptr);
    SceneSink scene;
    if (run < 2) {
      emitMergedCell(*top, scene, library, grid, 0, noFont, console, run == 0 ? 1 : 4);
    } else {
      const std::optional<std::string> path = findLabelFont(noFont);
      const std::unique_ptr<LabelFont> font = path ? LabelFont::open(*path) : nullptr;
      std::optional<LabelStrings> strings;
      if (font) {
        strings.emplace(*font);
        const Cell* roots[] = {top};
        for (const Cell* cell : reachedCells(roots, library)) strings->addTexts(cell->texts());
      }
      MergedForm form{.library = library,
                      .grid = grid,
                      .units = {grid.userUnit(), 0},
                      .font = noFont,
                      .labelStrings = strings ? &*strings : nullptr,
                      .console = console,
                      .workers = 1};
      const PlacedRoot placed[] = {{top, 1}};
      countCopies(placed, form);
      if (strings) writeLabelStrings(scene, *strings, chooseLabelForms(placed, form));
      emitCellWith(*top, library, console, form.finished,
                   [&](Cell& cell) { writeMergedDeclaration(cell, scene, form, &cell == top); });
    }
    scenes[run] = scene.text();
  }
  EXPECT_NE(scenes[0].find("mesh2{"), std::string::npos);
  EXPECT_EQ(scenes[1], scenes[0]);
  EXPECT_EQ(scenes[2], scenes[0]);
}

// POV-Ray copies a text object for every placement of its cell. When the font cannot be read
// and the texts are such objects, a scene that makes a million copies or more says so: a cell
// of two labels placed by arrays and references 500,000 times, with a label of the top cell,
// against the same one placement fewer. Texts in the meshes cost nothing per copy.
TEST_F(MergedFormTest, ManyCopiesOfTextsGetANotice) {
  const auto chip = [](int rows) {
    GdsBuilder stream;
    stream.library();
    stream.structure("pin").label(67, {10, 10}, "A").label(67, {20, 10}, "Y");
    stream.boundary(68, 20, rectangle(0, 0, 460, 2720)).endStructure();
    stream.structure("row").aref("pin", 1000, 1, {0, 0}, {460000, 0}, {0, 2720});
    stream.endStructure();
    stream.structure("hidden").label(236, {0, 0}, "not drawn").endStructure();
    stream.structure("top").label(67, {0, 0}, "top");
    stream.aref("row", 1, rows, {0, 0}, {0, 0}, {0, 2720 * rows});
    stream.sref("pin", {0, -5000});
    stream.aref("hidden", 1000, 1000, {0, 0}, {1000, 0}, {0, 1000});
    stream.endStructure().endLibrary();
    return stream;
  };
  // 499 rows of 1000 pins, the lone pin and the top's label: 2 * 499,000 + 2 + 1 copies; then 500
  // rows.
  CapturedConsole console;
  const SceneConfig noFont =
      SceneConfig::fromText("GlobalStart\nFont: no-such-font.ttf\nGlobalEnd\n", console);
  const auto fallback = [&](int rows) {
    return runConversion(chip(rows).span(), layers_, noFont, std::string("top"), true);
  };
  const ConversionRun under = fallback(499);
  ASSERT_TRUE(under.result.complete) << under.err;
  EXPECT_EQ(under.out.find("copy texts"), std::string::npos);
  EXPECT_NE(under.out.find("Notice: The font no-such-font.ttf of the labels cannot be found or "
                           "read; the labels are written as text objects.\n"),
            std::string::npos)
      << under.out;
  EXPECT_NE(under.scene.find("text{ttf \"no-such-font.ttf\" \"A\""), std::string::npos);
  const ConversionRun over = fallback(500);
  ASSERT_TRUE(over.result.complete) << over.err;
  EXPECT_NE(over.out.find("Notice: The placements copy texts 1000003 times, and POV-Ray holds "
                          "each copy by itself (some kilobytes each); for a view this large, "
                          "hide the label layers (Show: 0).\n"),
            std::string::npos)
      << over.out;
  // The default form says nothing of it, nor does the merged form with texts in its meshes.
  EXPECT_EQ(convert(chip(500), false, std::string("top")).out.find("copy texts"),
            std::string::npos);
  if (findLabelFont(std::nullopt)) {
    const ConversionRun meshes = convert(chip(500), true, std::string("top"));
    EXPECT_EQ(meshes.out.find("copy texts"), std::string::npos);
    EXPECT_EQ(meshes.out.find("Notice: The font"), std::string::npos);
    EXPECT_EQ(meshes.scene.find("text{"), std::string::npos);
    // The estimate of what POV-Ray holds counts the texts once, in the meshes: a million copies
    // of text objects pass 1.5 GB, the same placements of meshes do not.
    constexpr std::uint64_t kMemory = 1536ull << 20;
    const std::string memoryNotice = "Notice: POV-Ray would hold ";
    EXPECT_EQ(
        runConversion(chip(500).span(), layers_, SceneConfig(), std::string("top"), true, kMemory)
            .out.find(memoryNotice),
        std::string::npos);
    EXPECT_NE(runConversion(chip(500).span(), layers_, noFont, std::string("top"), true, kMemory)
                  .out.find(memoryNotice),
              std::string::npos);
  }
}

// A structure large enough to be written in tiles draws its texts as instances of their strings.
TEST_F(MergedFormTest, TextsOfATiledStructureAreInstancesOfTheirStrings) {
  if (!findLabelFont(std::nullopt)) GTEST_SKIP() << "POV-Ray's crystal.ttf is not installed";
  GdsBuilder stream;
  stream.library().structure("top");
  for (std::size_t i = 0; i < kTiledShapes; ++i) {
    const auto x = static_cast<std::int32_t>(i % 256) * 400;
    const auto y = static_cast<std::int32_t>(i / 256) * 400;
    stream.boundary(68, 20, rectangle(x, y, x + 200, y + 200));
  }
  stream.label(68, {100, 100}, "VPWR");
  stream.endStructure().endLibrary();
  const ConversionRun merged = convert(stream, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  EXPECT_EQ(merged.scene.find("text{"), std::string::npos);
  ASSERT_NE(merged.scene.find("#declare lbl_"), std::string::npos);
  const std::size_t label = merged.scene.find("object{lbl_");
  ASSERT_NE(label, std::string::npos);
  EXPECT_NE(merged.scene.find("texture{tmet1_label}", label), std::string::npos);
  EXPECT_NE(merged.scene.find("box{", 0), std::string::npos) << "not tiled";
}

}  // namespace
