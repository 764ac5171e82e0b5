// Fuzz target: the whole conversion of an in-memory stream with the sky130 process file, in
// both scene forms, the merged form's texts drawn in its meshes or, without the font, as text
// objects; then the labels a picture of it can read, weighed through its placements. gzip
// data is read first as the programs read it, inflated.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/input_file.h"
#include "app/stream_conversion.h"
#include "fuzz/null_console.h"
#include "gds/stream_reader.h"
#include "gds/stream_start.h"
#include "model/cell_library.h"
#include "scene/label_choice.h"
#include "scene/label_mesh.h"

namespace {

// Small inputs also run the verbose trace, which formats every record it meets.
constexpr std::size_t kVerboseBelow = 1 << 14;

// The requests of both scene forms with the sky130 process file, with the scene's font (even
// sizes) and with one that cannot be found (odd sizes): the merged form then writes its texts
// as text objects, as the default form does. Made once, since every input takes them.
const ConversionRequest& requestFor(std::size_t size, bool merged) {
  static const auto requests = [] {
    LayerTable layers(LAYRENDER_SOURCE_DIR "/examples/process/sky130.txt", nullConsole());
    if (!layers.isValid() || layers.layerCount() == 0) std::abort();
    const SceneConfig withoutFont =
        SceneConfig::fromText("GlobalStart\nFont: no such font.ttf\nGlobalEnd\n", nullConsole());
    std::array<ConversionRequest, 4> made;
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i].layers = layers;
      if (i % 2 == 1) made[i].config = withoutFont;
      made[i].inputName = "fuzz.gds";
      made[i].mergedGeometry = i >= 2;
    }
    return made;
  }();
  return requests[size % 2 + (merged ? 2 : 0)];
}

// Inflated streams longer than this are left out, for speed: gzip data of 128 KiB inflates to
// 128 MiB of records at most.
constexpr std::size_t kMostInflated = std::size_t{4} << 20;

// `size`: the input's length, which chooses the font.
void convertBoth(std::span<const std::byte> stream, std::size_t size) {
  Console& console = nullConsole(stream.size() < kVerboseBelow);
  // Both scene forms: the default one and the merged one (-m).
  ConversionResult results[2];
  for (const bool merged : {false, true}) {
    SceneSink scene;
    const ConversionResult result = convertStream(stream, requestFor(size, merged), scene, console);
    // A complete scene ends with the instance of the top cell, or in the merged form with the
    // top cell written in place after a comment of its name.
    const std::string& text = scene.text();
    const bool ends = merged ? text.ends_with("}\n") && text.find("\n// str_") != std::string::npos
                             : text.rfind("object { str_") != std::string::npos;
    if (result.complete && !ends) std::abort();
    results[merged ? 1 : 0] = result;
  }
  // The form changes the scene, not what was read.
  if (results[0].complete != results[1].complete ||
      results[0].counts.boundaryCount != results[1].counts.boundaryCount ||
      results[0].counts.pathCount != results[1].counts.pathCount)
    std::abort();
}

// The labels of the first structure that a picture of 320x240 from straight above the layout
// can read: every label accounted for once, drawn or left out for one reason.
void chooseLabels(std::span<const std::byte> stream) {
  static const std::unique_ptr<LabelFont> font = [] {
    const std::optional<std::string> path = findLabelFont(std::nullopt);
    return path ? LabelFont::open(*path) : nullptr;
  }();
  if (!font) return;
  CellLibrary library;
  readLibrary(stream, requestFor(0, true).layers, library, nullConsole());
  if (library.count() == 0) return;
  LabelStrings strings(*font);
  for (int i = 0; i < library.count(); ++i) strings.addTexts(library.cellAt(i)->texts());
  const Box<float> extent = library.extent();
  PictureFrame frame;
  frame.xmin = extent.xmin;
  frame.ymin = extent.ymin;
  frame.xmax = extent.xmax;
  frame.ymax = extent.ymax;
  PictureView view;
  view.kind = ViewKind::Top;
  const ReadableLabels labels = chooseReadableLabels(
      *library.cellAt(0), library, strings, pictureViewText(frame, view).projection, 320, 240);
  constexpr std::uint64_t kCounted = std::uint64_t{1} << 60;  // sums that cannot overflow
  if (labels.total < kCounted && labels.drawn.size() + labels.tooSmall + labels.overlapping +
                                         labels.outside + labels.tooMany !=
                                     labels.total) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> input(reinterpret_cast<const std::byte*>(data), size);
  if (!isGzip(input)) {
    convertBoth(input, size);
    if (size % 2 == 0) chooseLabels(input);
    return 0;
  }
  // gzip data goes through the programs' own input: put in a file in memory and read as they
  // read a file, inflated; what is no stream, or damaged gzip data, ends there as in them.
  static const int file = ::memfd_create("fuzz.gds.gz", MFD_CLOEXEC);
  if (file < 0 || ::ftruncate(file, 0) != 0 ||
      ::pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  InputFile inflated;
  if (!inflated.open("/proc/self/fd/" + std::to_string(file))) std::abort();
  if (inflated.refusal() || inflated.bytes().size() > kMostInflated) return 0;
  if (!startsWithHeader(inflated.bytes())) std::abort();
  convertBoth(inflated.bytes(), size);
  return 0;
}
