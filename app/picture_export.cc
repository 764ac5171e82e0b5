// Exporting the layout as glTF: read with its exact geometry, built, written whole or not at all.
#include "app/picture_export.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "app/gltf_page.h"
#include "app/interruption.h"
#include "app/message_buffer.h"
#include "app/picture_files.h"
#include "app/same_file.h"
#include "base/version.h"
#include "gds/stream_reader.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/gltf_export.h"
#include "scene/label_mesh.h"
#include "scene/merged_emission.h"
#include "scene/number_format.h"
#include "settings/scene_config.h"

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string text) {
  // The character goes through unsigned char because std::tolower is undefined for a negative
  // char, which a UTF-8 byte of a path can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether the file at `path` is one this command writes as `kind` (and so may be replaced).
bool isOwnKind(const std::string& path, ExportKind kind) {
  // Each test reads just the opening bytes. fileHead gives fewer bytes than asked for a short file
  // and none for one it can't open, so such a file matches no kind and is refused rather than
  // replaced.
  switch (kind) {
    case ExportKind::Glb:
      return fileHead(path, 4) == "glTF";
    case ExportKind::Gltf:
      // These nine characters must match exactly, so a .gltf whose JSON opens with a space, a line
      // break or another key counts as foreign. If gltfJson ever starts its text differently, this
      // test must change with it, or files the command wrote itself could no longer be replaced.
      return fileHead(path, 9) == "{\"asset\":";
    case ExportKind::Html:
      return fileHead(path, kPageMark.size()) == kPageMark;
  }
  return false;
}

// The word is set into the sentences of exportRefusal, "give the glTF file's file name" or "is not
// a page of layrender-picture", so it has no article and no capital.
const char* kindName(ExportKind kind) {
  switch (kind) {
    case ExportKind::Glb:
      return "glTF file";
    case ExportKind::Gltf:
      return "glTF file";
    case ExportKind::Html:
      return "page";
  }
  return "file";
}

// The files of an export in the making: each written whole to a hidden file beside its path,
// listed with the run's Interruption (a signal removes it), then all put in place together.
class ExportFiles {
 public:
  explicit ExportFiles(Interruption& interruption) : interruption_(interruption) {}
  ExportFiles(const ExportFiles&) = delete;
  ExportFiles& operator=(const ExportFiles&) = delete;
  // Parts still listed were never published: an early return or a failed write leaves them here to
  // be deleted. After publish() the list is empty and nothing happens.
  ~ExportFiles() {
    for (const auto& [part, path] : parts_) {
      interruption_.settle(part, [&part = part] {
        std::error_code ignored;
        fs::remove(part, ignored);
      });
    }
  }

  // Writes `bytes` for `path`; an error line when it cannot.
  std::optional<std::string> write(const std::string& path, std::string_view bytes) {
    const std::string part = partPath(path, ".part");
    std::FILE* file = nullptr;
    // The file is opened inside the callback so that its creation and its listing with the
    // Interruption go together; the returned value says whether there is a file to list.
    interruption_.make(part, [&] {
      file = std::fopen(part.c_str(), "wb");
      return file != nullptr;
    });
    if (!file) return failure(path);
    // Recorded before the first byte is written, so a part cut short by a full disk is still
    // removed by the destructor.
    parts_.emplace_back(part, path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the condition so that it runs even after a short fwrite. Its result
    // counts too: buffered bytes may reach the disk only now, and fail only now.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) return failure(path);
    return std::nullopt;
  }

  // Renames every part to its path, where a signal no longer stops the run.
  std::optional<std::string> publish() {
    std::optional<std::string> problem;
    interruption_.finish([&] {
      for (const auto& [part, path] : parts_) {
        std::error_code error;
        // After the first failed rename the remaining parts are deleted instead of renamed, and
        // that first failure is the one returned.
        if (!problem) fs::rename(part, path, error);
        if (problem || error) {
          if (!problem) problem = failure(path, error.message());
          fs::remove(part, error);
        }
      }
      // Every part has been renamed or handled by now, so the destructor must not find it again.
      parts_.clear();
    });
    return problem;
  }

 private:
  static std::string failure(const std::string& path, std::string reason = {}) {
    // publish() passes the reason itself, since fs::rename reports through an error_code; write()
    // passes none and the text comes from errno. With neither, the sentence ends after the path.
    if (reason.empty() && errno != 0) reason = std::strerror(errno);
    return "Error: Unable to write \"" + path + "\"" + (reason.empty() ? "." : ": " + reason + ".");
  }

  // Held by reference, so the Interruption must outlive this object, whose destructor still calls
  // it.
  Interruption& interruption_;
  std::vector<std::pair<std::string, std::string>> parts_;  // part, path
};

// Decimal megabytes of 1,000,000 bytes: 2,500,000 gives "2.50 MB". The largest 64-bit size needs
// about 20 characters, so the buffer of 32 is enough.
std::string megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

// The last extension alone decides: "chip.GLB" is Glb, while "chip.glb.png" is none and so stays a
// picture.
std::optional<ExportKind> exportKindOf(const std::string& output) {
  const std::string extension = lowered(fs::path(output).extension().string());
  if (extension == ".glb") return ExportKind::Glb;
  if (extension == ".gltf") return ExportKind::Gltf;
  if (extension == ".html") return ExportKind::Html;
  return std::nullopt;
}

// "out/chip.gltf" gives "out/chip.bin". exportRefusal checks and exportLayout writes the path made
// here, so both must go on calling this function.
std::string binPathBeside(const std::string& output) {
  return fs::path(output).replace_extension(".bin").string();
}

std::string pictureCommandOf(int argc, const char* const* argv) {
  const auto quoted = [](std::string_view argument) {
    // An argument made of these characters alone is copied bare. An empty one must be quoted as
    // '', or it would vanish from the command.
    if (!argument.empty() &&
        argument.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                   "QRSTUVWXYZ0123456789_-+=.,/:@%") == std::string_view::npos) {
      return std::string(argument);
    }
    std::string text = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  std::string command = "layrender-picture";
  int paths = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-" is too short to be an option and is counted as a path.
    if (argument.size() > 1 && argument[0] == '-') {
      const std::string_view name = argument.substr(0, argument.find('='));
      // "--name=value" carries its value, whereas "--name value" takes the next argument along.
      // Without this the value would be counted as a path and shift which one is the output.
      const bool withValue =
          argument.find('=') == std::string_view::npos && argument != "--dry-run";
      if (name == "--azimuth" || name == "--elevation" || name == "--zoom" || name == "--view") {
        if (withValue) ++i;
        continue;
      }
      command += " " + quoted(argument);
      // The bound keeps an option that ends the line without its value from reading past argv; it
      // is copied alone.
      if (withValue && i + 1 < argc) command += " " + quoted(argv[++i]);
      continue;
    }
    std::string path(argument);
    // The count rises for each path, so the test holds for the second one only, the output; the
    // layout's own path stays as given.
    if (paths++ == 1) path = fs::path(path).replace_extension(".png").string();
    command += " " + quoted(path);
  }
  return command;
}

std::optional<std::string> exportRefusal(const std::string& output, ExportKind kind,
                                         const std::string& input) {
  std::vector<std::string> paths{output};
  // The second entry exists for a .gltf alone, so paths[1] may be read further down only after
  // testing the kind.
  if (kind == ExportKind::Gltf) paths.push_back(binPathBeside(output));
  for (const std::string& path : paths) {
    if (samePlace(path, input)) {
      return "Error: \"" + path + "\" is the layout itself; nothing written.";
    }
    // The error_code overloads return false instead of throwing when a path can't be examined.
    std::error_code error;
    if (fs::is_directory(path, error)) {
      return "Error: \"" + path + "\" is a folder; give the " + kindName(kind) + "'s file name.";
    }
  }
  std::error_code error;
  if (fs::exists(output, error) && !isOwnKind(output, kind)) {
    return "Error: \"" + output + "\" exists and is not a " + kindName(kind) +
           " of layrender-picture; it is not written over.";
  }
  // The .bin is replaced only beside a .gltf of this command that names it.
  if (kind == ExportKind::Gltf && fs::exists(paths[1], error)) {
    // The .gltf must exist, be of this command's making and hold, for a buffer chip.bin, the exact
    // text "uri":"chip.bin" within its first 1,048,576 bytes. A .bin with no .gltf beside it is
    // therefore refused, as it may be another program's data.
    const bool named = fs::exists(output, error) && isOwnKind(output, kind) &&
                       fileHead(output, 1 << 20)
                               .find("\"uri\":\"" + fs::path(paths[1]).filename().string() +
                                     "\"") != std::string::npos;
    if (!named) {
      return "Error: \"" + paths[1] +
             "\" exists and belongs to no glTF file of layrender-picture; it is not written "
             "over.";
    }
  }
  return std::nullopt;
}

// Whether a glTF file or a page of `kind` may not be written as `o` asks, with the error.
bool exportRefused(const PictureOptions& o, ExportKind kind, Console& console) {
  // keepScene and farm are tested for being given at all, whatever their value.
  if (o.turntable > 0 || o.dryRun || o.keepScene || o.farm) {
    console.err(
        "Error: --turntable, --dry-run, --keep-scene and --farm make pictures and scenes; a "
        "glTF file or a page is written without them.\n");
    return true;
  }
  if (auto refusal = exportRefusal(o.outputPath, kind, o.inputPath)) {
    console.errf("%s\n", refusal->c_str());
    return true;
  }
  return false;
}

// The export of the layout that `request` would convert, for the page with the picture's frame
// and the view it opens on: the picture's own, an iso view turned to a long layout as well.
ExportRequest exportRequest(const PictureOptions& o, ExportKind kind,
                            const ConversionRequest& request, bool labels,
                            const PictureFrame& frame, const PictureView& view,
                            std::string pictureCommand, Interruption& interruption) {
  // NaN marks an angle the user did not give. An iso view with an azimuth of its own, or one with
  // a section, keeps the defaults of its kind.
  const bool turned = view.kind == ViewKind::Iso && std::isnan(view.azimuth) && !view.section;
  const TurnedView opening =
      turned ? turnedIsoView(frame, view.aspect)
             : TurnedView{defaultAzimuth(view.kind), defaultElevation(view.kind)};
  // The request keeps references to the interruption, `o` and request.layers, so all three must
  // outlive it, and request.topCellName must be set. The two angles are chosen separately: an
  // elevation of 30 given alone for an iso view is kept, while the azimuth still comes from the
  // opening view.
  return ExportRequest{.interruption = interruption,
                       .options = o,
                       .kind = kind,
                       .layers = request.layers,
                       .topName = *request.topCellName,
                       .labels = labels,
                       .window = request.window,
                       .pictureCommand = std::move(pictureCommand),
                       .frame = frame,
                       .azimuth = std::isnan(view.azimuth) ? opening.azimuth : view.azimuth,
                       .elevation = std::isnan(view.elevation) ? opening.elevation : view.elevation,
                       .zoom = view.zoom,
                       .aspect = view.aspect};
}

// The stream is read into a library and a grid, built into one document, turned into the bytes of
// the chosen kind, written to hidden parts and then published. Every error returns 1 before
// publishing or from it, and the ExportFiles destructor clears parts that are left.
int exportLayout(std::span<const std::byte> stream, const ExportRequest& request,
                 Console& console) {
  const auto started = std::chrono::steady_clock::now();
  const PictureOptions& o = request.options;
  // Tested before the stream is read, so that a large layout is not read for a page that can't be
  // made.
  if (request.kind == ExportKind::Html && !pageViewerBuilt()) {
    console.err(
        "Error: This layrender-picture was built without the page's viewer (node and npm were "
        "not found); it writes .glb and .gltf files.\n");
    return 1;
  }
  // Notices on standard error, as the picture command gives them.
  Console notices(console.errStream(), console.errStream());

  // Both live on the heap so that they can be released before the output's bytes are put together.
  auto library = std::make_unique<CellLibrary>();
  auto grid = std::make_unique<GridGeometry>();
  // The reader's messages are collected instead of printed; the last line becomes the reason in
  // the error below.
  MessageBuffer readerMessages;
  Console reader(readerMessages.file(), readerMessages.file());
  const StreamResult read =
      readLibrary(stream, request.layers, *library, reader, {}, {}, grid.get());
  if (read.end != StreamEnd::EndLib) {
    console.errf("Error: \"%s\" is not a whole GDS2 stream: %s\n", o.inputPath.c_str(),
                 readerMessages.lastLine().c_str());
    return 1;
  }
  const Cell* top = library->findCell(request.topName);
  if (!top) {
    console.errf("Error: No structure \"%s\" in \"%s\".\n", request.topName.c_str(),
                 o.inputPath.c_str());
    return 1;
  }
  // Stays null when labels are off, and the document is then built without a font.
  std::unique_ptr<LabelFont> font;
  if (request.labels) font = openLabelFont(SceneConfig().getFont(), notices);

  GltfRequest gltf{*library, *grid, request.layers};
  gltf.labelFont = font.get();
  gltf.window = request.window;
  gltf.userUnit = mergedUserUnit(*grid, notices);
  const double metres = read.metresPerDbUnit;
  // Only a unit above 0 and below 1 metre is believed. Zero, a negative number, NaN or infinity
  // falls back to 1e-9, a nanometre; the unit is divided further down for the page.
  gltf.metresPerUnit = metres > 0 && metres < 1 && std::isfinite(metres) ? metres : 1e-9;
  gltf.placements =
      request.kind == ExportKind::Html ? GltfPlacements::Instances : GltfPlacements::Nodes;
  // A page is read by three.js alone.
  gltf.compressed = request.kind == ExportKind::Html;
  gltf.generator = "layrender-picture " LAYRENDER_VERSION;
  gltf.workers = o.threads;
  std::optional<GltfDocument> document = buildGltf(*top, gltf, notices);
  if (!document) return 1;
  // The document is complete, so the layout's memory is given back before the file's bytes are
  // made. `gltf` still refers to both objects, so from here on only its plain numbers may be read.
  library.reset();
  grid.reset();

  std::size_t bytes = 0;
  std::optional<std::string> failure;
  ExportFiles files(request.interruption);
  if (request.kind == ExportKind::Gltf) {
    const std::string bin = binPathBeside(o.outputPath);
    // The JSON names the buffer by file name without a folder, so the pair can be moved together.
    // exportRefusal looks for this same name before a later run replaces the .bin.
    const std::string json = gltfJson(*document, fs::path(bin).filename().string());
    // The buffer is written first and thus also renamed first, so a new .gltf does not appear
    // before its .bin. An empty buffer gets no file.
    if (!document->bin.empty()) failure = files.write(bin, document->bin);
    if (!failure) failure = files.write(o.outputPath, json);
    bytes = json.size() + document->bin.size();
  } else {
    // A binary glTF counts its bytes in 32 bits.
    if (document->bin.size() + document->json.size() > 0xfff00000u) {
      // The bound 0xfff00000 is 4,293,918,720, which is 1,048,576 below 2^32. That margin covers
      // the file header, chunk headers and padding, which the two sizes leave out.
      console.errf(
          "Error: The glTF file of %s would take %s, more than the 4 GB a .glb holds; a .gltf "
          "keeps its buffer beside it, or --window draws a part.\n",
          request.topName.c_str(), megabytes(document->bin.size()).c_str());
      return 1;
    }
    const std::string glb = glbBytes(*document);
    // Must come after glbBytes, which reads the buffer. From here on only the document's counts
    // are used.
    document->bin.clear();
    if (request.kind == ExportKind::Glb) {
      failure = files.write(o.outputPath, glb);
      bytes = glb.size();
    } else {
      // Filled by position, so a change in the order of PageView's members must be followed here.
      PageView page{request.topName, request.pictureCommand,
                    request.frame,   gltf.metresPerUnit / gltf.userUnit,
                    request.azimuth, request.elevation,
                    request.zoom,    request.aspect};
      const std::string text = pageText(glb, page);
      failure = files.write(o.outputPath, text);
      bytes = text.size();
    }
  }
  // Nothing is renamed unless every write succeeded, so a .gltf is not replaced when its buffer
  // could not be written.
  if (!failure) failure = files.publish();
  if (failure) {
    console.errf("%s\n", failure->c_str());
    return 1;
  }
  // Browsers hold a page and its glb in memory several times over.
  if (request.kind == ExportKind::Html && bytes > 300000000) {
    // A notice and no error: the page is already in place and the exit status stays 0.
    notices.errf(
        "Notice: The page holds %s; a browser may not open a page past a few hundred MB: "
        "--window, --hide or --labels off make it smaller, or the .glb opens in Blender.\n",
        megabytes(bytes).c_str());
  }
  const GltfCounts& c = document->counts;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The summary goes to standard output, apart from the notices on standard error. The time runs
  // from the start of the function, reading included.
  console.outf("Wrote %s: %s meshes (%s triangles), %s %s, %s, in %.2f s.\n", o.outputPath.c_str(),
               withThousands(c.meshes).c_str(), withThousands(c.triangles).c_str(),
               withThousands(c.instances).c_str(),
               c.instanced ? "instances" : "placements as nodes", megabytes(bytes).c_str(),
               seconds);
  return 0;
}
