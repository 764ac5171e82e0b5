// Checking the picture's paths before anything is written, and naming frames and parts.
#include "app/picture_files.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/picture_render.h"
#include "app/process_choice.h"
#include "app/same_file.h"
#include "app/turntable_video.h"
#include "scene/label_mesh.h"
#include "settings/scene_config.h"

namespace fs = std::filesystem;

namespace {

// A GDS2 stream opens with its HEADER record: length 6, type 0, data type 2.
bool isGdsStream(const std::string& path) {
  // The length 4 is given because the first byte is zero; made from the bare literal, the string
  // would end there and be empty.
  return fileHead(path, 4) == std::string("\0\6\0\2", 4);
}

bool isPng(const std::string& path) {
  // The eight bytes of the PNG signature. A file cut shorter yields fewer bytes and is no PNG.
  return fileHead(path, 8) == "\x89PNG\r\n\x1a\n";
}

// The refusals that pictures and scenes share.
std::optional<std::string> commonRefusal(const std::string& path, const std::string& input,
                                         const char* what) {
  // Comes before the stream test below: the layout is itself a GDS2 stream, and the user should
  // read that it is the input, not merely some stream.
  if (samePlace(path, input)) {
    return "Error: The " + std::string(what) + " \"" + path +
           "\" is the layout itself; nothing written.";
  }
  std::error_code error;
  if (fs::is_directory(path, error)) {
    return "Error: \"" + path + "\" is a folder; give the " + what + "'s file name.";
  }
  // A path that doesn't exist yet passes all three tests and gives no refusal.
  if (fs::exists(path, error) && isGdsStream(path)) {
    return "Error: \"" + path + "\" is a GDS2 stream; the " + what + " is not written over it.";
  }
  return std::nullopt;
}

}  // namespace

// Reading past the end fails the stream, but gcount still tells how many bytes arrived: asking 8
// of a 3-byte file gives 3, and a file that can't be opened gives an empty string. Callers compare
// with the full signature, so both simply don't match.
std::string fileHead(const std::string& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The pointer leads into the kOutputKinds table, so the caller must not delete it; null means that
// no entry has this extension.
const OutputKind* outputKindOf(const std::string& output) {
  std::string extension = fs::path(output).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const OutputKind& kind : kOutputKinds) {
    if (extension == kind.extension) return &kind;
  }
  return nullptr;
}

// A known kind passes unless it is for turntables only and none is asked for. An unknown extension
// gets the list of all kinds instead.
std::optional<std::string> outputKindRefusal(const std::string& output, bool turntable) {
  const OutputKind* kind = outputKindOf(output);
  if (kind && (turntable || !kind->turntableOnly)) return std::nullopt;
  if (kind) {
    return "Error: \"" + output + "\" is a turntable's video: give --turntable N, or a .png.";
  }
  std::string kinds;
  const std::size_t count = std::size(kOutputKinds);
  for (std::size_t i = 0; i < count; ++i) {
    // Nothing goes before the first, " or " before the last and a comma between the others: three
    // kinds read "A, B or C".
    kinds += i == 0 ? "" : i + 1 == count ? " or " : ", ";
    kinds += kOutputKinds[i].what;
  }
  return "Error: \"" + output + "\" is no kind of file layrender-picture writes: give " + kinds +
         ".";
}

// An existing PNG may be replaced, any other existing file not. The shared refusals come first
// because their wording is more exact, such as for a GDS2 stream.
std::optional<std::string> pictureRefusal(const std::string& output, const std::string& input) {
  if (auto refusal = commonRefusal(output, input, "picture")) return refusal;
  std::error_code error;
  if (fs::exists(output, error) && !isPng(output)) {
    return "Error: \"" + output +
           "\" exists and is not a PNG picture; the picture is not written over it.";
  }
  return std::nullopt;
}

std::optional<std::string> sceneRefusal(const std::string& scene, const std::string& input) {
  return commonRefusal(scene, input, "scene");
}

// Keeps an output from overwriting a file that the run itself reads. The first match words the
// error, for example "The picture ... is the font file".
std::optional<std::string> readFileRefusal(const std::string& path, const char* what,
                                           const std::vector<ReadFile>& reads) {
  for (const ReadFile& read : reads) {
    if (isSameFile(path, read.path)) {
      return "Error: The " + std::string(what) + " \"" + path + "\" is the " + read.what +
             "; nothing written.";
    }
  }
  return std::nullopt;
}

// Padded to as many digits as the count has, so that names sort in frame order: frame 7 of 120 for
// "out/chip.png" is "out/chip007.png".
std::string framePath(const std::string& output, int frame, int frames) {
  const fs::path path(output);
  const std::string digits = std::to_string(frames);
  std::string number = std::to_string(frame);
  if (number.size() < digits.size()) number.insert(0, digits.size() - number.size(), '0');
  return (path.parent_path() / (path.stem().string() + number + path.extension().string()))
      .string();
}

// For "out/chip.glb", ".part" and process 4321 this gives "out/.chip.glb.part4321.part". The same
// folder keeps the final rename within one file system, and the process number keeps two runs at
// once from sharing a part.
std::string partPath(const std::string& output, const std::string& extension) {
  const fs::path path(output);
  std::string name = ".";  // appended: GCC 12 warns falsely on "." + std::string at -O3
  name += path.filename().string();
  name += ".part";
  name += std::to_string(static_cast<long>(getpid()));
  name += extension;
  return (path.parent_path() / name).string();
}

std::string scenePathBeside(const std::string& output) {
  return fs::path(output).replace_extension(".pov").string();
}

// Collects what readFileRefusal guards. A process file given by path replaces the shipped ones in
// the list.
std::vector<ReadFile> filesRead(const PictureOptions& o,
                                const std::vector<std::string>& processFolders) {
  std::vector<ReadFile> reads;
  if (o.processPath) {
    reads.push_back({*o.processPath, "process file"});
  } else {
    for (const char* pdk : kShippedPdks) {
      // With a PDK named, only its file is listed; with none, every shipped file that can be found
      // is.
      if (o.pdk && *o.pdk != pdk) continue;
      if (const std::optional<std::string> path = shippedProcessFile(processFolders, pdk)) {
        reads.push_back({*path, "process file"});
      }
    }
  }
  // Listed without asking whether labels are drawn, so the font file is protected in every run.
  if (const std::optional<std::string> font = findLabelFont(SceneConfig().getFont())) {
    reads.push_back({*font, "font file"});
  }
  return reads;
}

// Settles every path before anything is written. Each refusal is printed here, so a caller that
// gets none has only to stop.
std::optional<PictureFiles> pictureFiles(const PictureOptions& o, bool exported,
                                         const std::vector<ReadFile>& reads, Console& console) {
  PictureFiles files;
  files.video = o.turntable > 0 && isVideoPath(o.outputPath);
  if (files.video) {
    // A farm passes only when this run waits for it and its engine isn't Script; otherwise the
    // frames would not be here to make the video of.
    if (o.farm && (*o.farm == FarmEngine::Script || o.noWait)) {
      console.err(
          "Error: A turntable's video is made here of the farm's frames: with --farm script or "
          "--no-wait, give a .png for its frames.\n");
      return std::nullopt;
    }
    files.pictures.push_back(o.outputPath);
    std::optional<std::string> refusal = commonRefusal(o.outputPath, o.inputPath, "video");
    // The video's own test is left out in a dry run, while the shared refusals still hold.
    if (!refusal && !o.dryRun) refusal = videoRefusal(o.outputPath, o.width, o.height);
    if (refusal) {
      console.errf("%s\n", refusal->c_str());
      return std::nullopt;
    }
  } else if (o.turntable > 0) {
    // Frames count from 1: a turntable of 12 with "chip.png" lists chip01.png to chip12.png.
    for (int frame = 1; frame <= o.turntable; ++frame) {
      files.pictures.push_back(framePath(o.outputPath, frame, o.turntable));
    }
  } else {
    files.pictures.push_back(o.outputPath);
  }
  // Done for dry runs and exports too, unlike the test for existing files that follows.
  for (const std::string& picture : files.pictures) {
    if (auto refusal = readFileRefusal(picture, exported ? "file" : "picture", reads)) {
      console.errf("%s\n", refusal->c_str());
      return std::nullopt;
    }
  }
  // A dry run makes no picture, exports have passed exportRefused in startPicture, and a video was
  // checked above.
  if (!o.dryRun && !exported && !files.video) {
    for (const std::string& picture : files.pictures) {
      if (auto refusal = pictureRefusal(picture, o.inputPath)) {
        console.errf("%s\n", refusal->c_str());
        return std::nullopt;
      }
    }
  }
  // A scene path that was given wins. A dry run without one puts the scene beside the output,
  // chip.pov for chip.png, and any other run keeps no scene.
  files.keptScene = o.keepScene ? o.keepScene
                    : o.dryRun  ? std::optional<std::string>(scenePathBeside(o.outputPath))
                                : std::nullopt;
  if (files.keptScene) {
    const std::string& kept = *files.keptScene;
    if (auto refusal = sceneRefusal(kept, o.inputPath)) {
      console.errf("%s\n", refusal->c_str());
      return std::nullopt;
    }
    if (auto refusal = readFileRefusal(kept, "scene", reads)) {
      console.errf("%s\n", refusal->c_str());
      return std::nullopt;
    }
    // Compared as absolute, normalised text because neither file need exist yet: "a/../chip.pov"
    // and "chip.pov" come out equal.
    const fs::path scene = fs::absolute(kept).lexically_normal();
    for (const std::string& picture : files.pictures) {
      if (fs::absolute(picture).lexically_normal() == scene) {
        console.errf("Error: The scene \"%s\" would be the picture; give it another name.\n",
                     kept.c_str());
        return std::nullopt;
      }
    }
  }
  return files;
}

// The order matters: the export kind decides which path rules pictureFiles applies, the process
// folders tell which inputs to protect, and the files tell whether tools for a video are needed.
// The first refusal ends the start, with its error already on the console.
std::optional<PictureStart> startPicture(const PictureOptions& o, const PictureEnvironment& env,
                                         Console& console) {
  PictureStart start;
  start.exportKind = exportKindOf(o.outputPath);
  if (start.exportKind && exportRefused(o, *start.exportKind, console)) return std::nullopt;
  start.folders = processFolders(env.executablePath, env.sourceProcessFolder);
  std::optional<PictureFiles> files =
      pictureFiles(o, start.exportKind.has_value(), filesRead(o, start.folders), console);
  if (!files) return std::nullopt;
  start.files = std::move(*files);
  // False for a dry run and for an export; findRenderTools is still called then, and told so by
  // this flag.
  start.renders = !o.dryRun && !start.exportKind;
  std::optional<RenderTools> tools =
      findRenderTools(start.renders, start.files.video, env.povray, console);
  if (!tools) return std::nullopt;
  start.tools = std::move(*tools);
  return start;
}
