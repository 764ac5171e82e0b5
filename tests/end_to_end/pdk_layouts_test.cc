// The regression suite over the real open-PDK layouts beside the project: each converts with
// its PDK's process file, its summary and corners agree with an independent reader (gdspy),
// and a sample of the scenes renders in POV-Ray.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pdk_layouts.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

void expectLayoutsPresent(const Pdk& pdk, const std::vector<std::string>& files) {
  ASSERT_FALSE(files.empty()) << "No real layouts in " << kLayouts << "/" << pdk.folder;
}

// What the independent reader says of one layout.
struct Reference {
  std::string counts;  // paths boundaries texts srefs arefs
  double extent[4];    // xmin xmax ymin ymax
  std::string top;
};

std::map<std::string, Reference> referenceOf(const Pdk& pdk, const std::vector<std::string>& files,
                                             const TempDir& dir) {
  std::string command = std::string(kPython) + " " + LAYRENDER_SOURCE_DIR +
                        "/tests/support/gdspy_summary.py " + pdk.processFile;
  for (const std::string& file : files) command += " " + file;
  const Shell r = shell(command, dir);
  std::map<std::string, Reference> references;
  EXPECT_EQ(r.status, 0) << "The independent reader failed (it needs Debian's python3-gdspy for "
                         << kPython << "):\n"
                         << r.err;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string path, counts, extent, top;
    std::getline(fields, path, '\t');
    std::getline(fields, counts, '\t');
    std::getline(fields, extent, '\t');
    std::getline(fields, top, '\t');
    Reference& ref = references[path];
    ref.counts = counts;
    std::istringstream(extent) >> ref.extent[0] >> ref.extent[1] >> ref.extent[2] >> ref.extent[3];
    ref.top = top;
  }
  return references;
}

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The texts "%.2f" may give for a value that the converter computes in single precision
// from the exact `value`: its own, and near a rounding boundary also its neighbour.
std::set<std::string> printable(double value) {
  const double tolerance = std::abs(value) * 5e-7 + 1e-6;
  return {twoDecimals(value - tolerance), twoDecimals(value), twoDecimals(value + tolerance)};
}

// The summary's five counts, in its order.
std::string summaryCounts(const std::string& out) {
  std::string counts;
  for (const char* label : {"Paths:", "Boundaries:", "Strings:", "Stuctures:", "Arrays:"}) {
    const std::size_t at = out.rfind(std::string("\t") + label);
    if (at == std::string::npos) return "no summary";
    if (!counts.empty()) counts += " ";
    counts += std::to_string(std::stol(out.substr(at + std::string(label).size() + 1)));
  }
  return counts;
}

// The value pair of the corner comment "// NAME: x, y".
std::pair<std::string, std::string> corner(const std::string& scene, const std::string& name) {
  const std::string key = "\n// " + name + ": ";
  const std::size_t at = scene.find(key);
  if (at == std::string::npos) return {"missing", "missing"};
  const std::size_t start = at + key.size();
  const std::string line = scene.substr(start, scene.find('\n', start) - start);
  const std::size_t comma = line.find(", ");
  return {line.substr(0, comma), comma == std::string::npos ? "" : line.substr(comma + 2)};
}

void expectNear(const std::string& printed, double exact, const char* what) {
  const std::set<std::string> allowed = printable(exact);
  EXPECT_TRUE(allowed.count(printed) > 0)
      << what << ": the scene says " << printed << ", gdspy " << twoDecimals(exact);
}

std::string convert(const std::string& file, const Pdk& pdk, const std::string& top,
                    const std::string& scene, const TempDir& dir, Shell& run, bool merged = false) {
  run = shell(std::string(LAYRENDER_BINARY) + " " + file + " " + scene + " -p " + pdk.processFile +
                  (top.empty() ? "" : " -t " + top) + (merged ? " -m" : ""),
              dir);
  return TempDir::read(scene);
}

void checkPdk(const Pdk& pdk) {
  const std::vector<std::string> files = layoutsOf(pdk);
  expectLayoutsPresent(pdk, files);
  if (files.empty()) return;
  TempDir dir;
  const std::map<std::string, Reference> references = referenceOf(pdk, files, dir);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto found = references.find(file);
    ASSERT_NE(found, references.end()) << "the independent reader did not report this layout";
    const Reference& ref = found->second;
    Shell run;
    const std::string scene = convert(file, pdk, ref.top, dir.path("scene.pov"), dir, run);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(summaryCounts(run.out), ref.counts);

    const double xmin = ref.extent[0], xmax = ref.extent[1];
    const double ymin = ref.extent[2], ymax = ref.extent[3];
    const struct {
      const char* name;
      double x;
      double y;
    } corners[] = {{"TopLeft", xmin, ymax},
                   {"TopRight", xmax, ymax},
                   {"BottomLeft", xmin, ymin},
                   {"BottomRight", xmax, ymin},
                   {"Centre", xmin + (xmax - xmin) * 0.5, ymin + (ymax - ymin) * 0.5}};
    for (const auto& c : corners) {
      const auto [x, y] = corner(scene, c.name);
      expectNear(x, c.x, c.name);
      expectNear(y, c.y, c.name);
    }
  }
}

TEST(PdkLayouts, Sky130AgreesWithAnIndependentReader) {
  REQUIRE_LAYOUTS();
  checkPdk(kSky130);
}

TEST(PdkLayouts, Gf180mcuAgreesWithAnIndependentReader) {
  REQUIRE_LAYOUTS();
  checkPdk(kGf180mcu);
}

TEST(PdkLayouts, IhpSg13g2AgreesWithAnIndependentReader) {
  REQUIRE_LAYOUTS();
  checkPdk(kIhpSg13g2);
}

// The comparison itself: a value on a rounding boundary may print either way, others not.
TEST(PdkLayouts, RoundingBoundaryAllowsOneLastDigit) {
  EXPECT_EQ(printable(-0.085), (std::set<std::string>{"-0.09", "-0.08"}));
  EXPECT_EQ(printable(4.35), (std::set<std::string>{"4.35"}));
  EXPECT_EQ(printable(7140.0), (std::set<std::string>{"7140.00"}));
  EXPECT_EQ(printable(349.845).size(), 2u);
}

struct Sample {
  const Pdk& pdk;
  const char* file;
  const char* top;  // empty: the first structure
};

// A sample of the scenes, with their whole hierarchies, renders in POV-Ray without error.
void expectRendered(std::initializer_list<Sample> samples) {
  TempDir dir;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.file);
    const std::string file = kLayouts + "/" + sample.pdk.folder + "/" + sample.file;
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing";
    Shell run;
    const std::string scenePath = dir.path("scene.pov");
    convert(file, sample.pdk, sample.top, scenePath, dir, run);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const Shell render = shell(
        "povray +I" + scenePath + " +O" + dir.path("scene.png") + " +FN +W64 +H48 -D -P +Q4", dir);
    EXPECT_EQ(render.status, 0) << render.err;
    std::istringstream log(render.out + render.err);
    for (std::string line; std::getline(log, line);) {
      const bool parseError = line.find("Parse Error") != std::string::npos &&
                              line.find("Possible Parse Error") == std::string::npos;
      EXPECT_FALSE(parseError) << line;
    }
    EXPECT_GT(std::filesystem::file_size(dir.path("scene.png")), 0u);
  }
}

// Paths and labels turned by ANGLE 90; the seal ring's arrays and turned, mirrored references.
TEST(PdkLayouts, Sky130SampleScenesRender) {
  REQUIRE_LAYOUTS();
  expectRendered({{kSky130, "sky130_fd_sc_hd__fa_2.gds", ""},
                  {kSky130, "advSeal_6um_gen.gds", "advSeal_6um_gen"}});
}

// An array of one column and 352 rows; a block of turned and mirrored standard cells.
TEST(PdkLayouts, Gf180mcuSampleScenesRender) {
  REQUIRE_LAYOUTS();
  expectRendered({{kGf180mcu, "gf180mcu_ocd_io__brk2_5lm.gds", "gf180mcu_ocd_io__brk2"},
                  {kGf180mcu, "gpio_defaults_block.gds", "gpio_defaults_block"}});
}

// The SRAM macro's hierarchy of 1447 references and 74 arrays, its labels on four metals; the
// whole standard-cell library's last cell.
TEST(PdkLayouts, IhpSg13g2SampleScenesRender) {
  REQUIRE_LAYOUTS();
  expectRendered(
      {{kIhpSg13g2, "RM_IHPSG13_1P_256x8_c3_bm_bist.gds", "RM_IHPSG13_1P_256x8_c3_bm_bist"},
       {kIhpSg13g2, "sg13g2_stdcell.gds", "sg13g2_xor2_1"}});
}

// The merged scene (-m) of every layout, with its whole hierarchy, parses and renders in
// POV-Ray without an error and without a warning but those of the preamble, which the default
// form shares: no gamma setting, no #version, a camera looking straight down.
void expectMergedScenesClean(const Pdk& pdk) {
  const std::vector<std::string> files = layoutsOf(pdk);
  expectLayoutsPresent(pdk, files);
  TempDir dir;
  const std::map<std::string, Reference> references = referenceOf(pdk, files, dir);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto found = references.find(file);
    ASSERT_NE(found, references.end());
    Shell run;
    const std::string scenePath = dir.path("scene.pov");
    const std::string scene = convert(file, pdk, found->second.top, scenePath, dir, run, true);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(summaryCounts(run.out), found->second.counts);
    EXPECT_NE(scene.find("mesh2{vertex_vectors{"), std::string::npos);
    const Shell render = shell(
        "povray +I" + scenePath + " +O" + dir.path("scene.png") + " +FN +W32 +H24 -D -P +Q4", dir);
    EXPECT_EQ(render.status, 0) << render.err;
    std::istringstream log(render.out + render.err);
    for (std::string line; std::getline(log, line);) {
      if (line.find("Warning") == std::string::npos && line.find("Error") == std::string::npos)
        continue;
      // A long file name puts the message on the next line.
      std::string more;
      if (line.ends_with("Warning:") && std::getline(log, more)) line += " " + more;
      const bool preamble = line.find("Warning Stream to console") != std::string::npos ||
                            line.find("assumed_gamma not specified") != std::string::npos ||
                            line.find("preceding the first #version") != std::string::npos ||
                            line.find("Camera location to look_at direction") != std::string::npos;
      EXPECT_TRUE(preamble) << line;
    }
  }
}

TEST(PdkLayouts, Sky130MergedScenesParseCleanly) {
  REQUIRE_LAYOUTS();
  expectMergedScenesClean(kSky130);
}

TEST(PdkLayouts, Gf180mcuMergedScenesParseCleanly) {
  REQUIRE_LAYOUTS();
  expectMergedScenesClean(kGf180mcu);
}

TEST(PdkLayouts, IhpSg13g2MergedScenesParseCleanly) {
  REQUIRE_LAYOUTS();
  expectMergedScenesClean(kIhpSg13g2);
}

// The pixels of a binary PPM of 8 bits ("P6"), or none when it is not one.
std::vector<unsigned char> ppmPixels(const std::string& ppm, long& width, long& height) {
  std::istringstream in(ppm);
  std::string magic;
  in >> magic;
  long values[3] = {0, 0, 0};  // width, height, largest value; comments may come between
  for (long& value : values) {
    in >> std::ws;
    for (std::string comment; in.peek() == '#'; in >> std::ws) std::getline(in, comment);
    in >> value;
  }
  in.get();
  width = values[0];
  height = values[1];
  const long maximum = values[2];
  if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0) return {};
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  if (in.gcount() != static_cast<std::streamsize>(pixels.size())) return {};
  return pixels;
}

// Rendered through the same camera, the merged scene of a standard cell shows what the
// default scene shows: each face in its own layer's colour (the bands of the texture map),
// every shape in its place. Only edges may differ by a pixel where the default form has moved
// them to its hundredths.
TEST(PdkLayouts, MergedSceneLooksLikeTheDefaultScene) {
  REQUIRE_LAYOUTS();
  TempDir dir;
  const std::string file = kLayouts + "/sky130/sky130_fd_sc_hd__fa_2.gds";
  ASSERT_TRUE(std::filesystem::exists(file));
  std::vector<unsigned char> pictures[2];
  long width = 0, height = 0;
  for (const bool merged : {false, true}) {
    Shell run;
    const std::string scenePath = dir.path(merged ? "merged.pov" : "plain.pov");
    convert(file, kSky130, "", scenePath, dir, run, merged);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string picture = dir.path(merged ? "merged.ppm" : "plain.ppm");
    const Shell render =
        shell("povray +I" + scenePath + " +O" + picture + " +FP +W160 +H120 -D -P +Q4", dir);
    ASSERT_EQ(render.status, 0) << render.err;
    pictures[merged ? 1 : 0] = ppmPixels(TempDir::read(picture), width, height);
    ASSERT_FALSE(pictures[merged ? 1 : 0].empty());
  }
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  long differ = 0, lit = 0;
  for (std::size_t p = 0; p < pictures[0].size(); p += 3) {
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      most = std::max(most, std::abs(int{pictures[0][p + c]} - int{pictures[1][p + c]}));
    }
    differ += most > 48;
    lit += pictures[0][p] + pictures[0][p + 1] + pictures[0][p + 2] > 30;
  }
  const double pixels = static_cast<double>(width * height);
  EXPECT_GT(static_cast<double>(lit) / pixels, 0.3);
  EXPECT_LT(static_cast<double>(differ) / pixels, 0.03) << differ << " of " << pixels;
}

}  // namespace
