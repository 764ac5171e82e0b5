// The picture run's files in the making: opened, checked, then renamed into place together.
#include "app/picture_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "app/interruption.h"
#include "app/picture_files.h"
#include "app/png_file.h"
#include "app/turntable_video.h"

// Takes a run's scene and pictures from temporary files to their final names. openScene comes
// first, since it creates the render folder and sets `part_`, from which publish and publishVideo
// derive the names they look for. sceneClosed follows the writing of the scene, and keepScene,
// publish or publishVideo then ends the work. Both publishing methods check with wholeParts before
// putInPlace renames anything.
PictureOutput::PictureOutput(Interruption& interruption, std::string output,
                             std::vector<std::string> pictures,
                             std::optional<std::string> keptScene, bool render)
    : interruption_(interruption),
      output_(std::move(output)),
      pictures_(std::move(pictures)),
      keptScene_(std::move(keptScene)),
      render_(render),
      folder_(&interruption),
      scene_(&interruption) {}

void PictureOutput::unwritten(const std::string& path, int error, Console& console) const {
  // Only the kept scene is called a scene in the message. An error number of 0 leaves out the
  // colon and the reason.
  const bool scene = keptScene_ && path == *keptScene_;
  console.errf("Error: Unable to write %s\"%s\"%s%s.\n", scene ? "the scene " : "", path.c_str(),
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
}

std::FILE* PictureOutput::openScene(Console& console) {
  if (render_) {
    if (!folder_.create(output_)) {
      // Names OUT, the path the user gave, and not the temporary folder.
      unwritten(output_, folder_.error(), console);
      return nullptr;
    }
    part_ = folder_.path("picture.png");
  }
  // A run that does not render needs a kept scene, because the folder this falls back on is
  // created only for a render.
  const std::string scene = keptScene_ ? *keptScene_ : folder_.path("scene.pov");
  std::FILE* file = scene_.open(scene);
  if (!file) unwritten(keptScene_ ? *keptScene_ : output_, scene_.error(), console);
  return file;
}

bool PictureOutput::sceneClosed(bool written, int error, Console& console) {
  if (written) return true;
  // The unfinished scene goes first; `error` came in by value, so discarding cannot change the
  // reason reported.
  scene_.discard();
  unwritten(keptScene_ ? *keptScene_ : output_, error, console);
  return false;
}

bool PictureOutput::keepScene(Console& console) {
  // No scene to keep counts as success.
  if (!keptScene_) return true;
  bool kept = true;
  interruption_.finish([&] { kept = scene_.keep(); });
  if (!kept) unwritten(*keptScene_, scene_.error(), console);
  return kept;
}

bool PictureOutput::wholeParts(const std::vector<std::string>& parts,
                               const std::vector<std::string>& pictures, int width, int height,
                               Console& console) const {
  // `parts` and `pictures` run in step, so they must be equally long. The first bad part ends the
  // check.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::error_code missing;
    // The error code keeps exists from throwing; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(parts[i], missing)) {
      console.errf("Error: POV-Ray wrote no picture for \"%s\"; nothing written.\n",
                   pictures[i].c_str());
      return false;
    }
    if (const std::optional<std::string> problem = wholePngProblem(
            parts[i], static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
      console.errf("Error: What POV-Ray wrote for \"%s\" %s; nothing written.\n",
                   pictures[i].c_str(), problem->c_str());
      return false;
    }
  }
  return true;
}

bool PictureOutput::putInPlace(const std::vector<std::string>& parts,
                               const std::vector<std::string>& pictures, Console& console) {
  // All at once: a signal now waits until every picture is in place, and then lets the run end.
  std::size_t failed = parts.size();
  int error = 0;
  bool sceneKept = true;
  interruption_.finish([&] {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (std::rename(parts[i].c_str(), pictures[i].c_str()) != 0) {
        // `failed` starts at the number of parts, which means none failed; an index below it names
        // the picture to report.
        failed = i;
        // Saved at once, because later calls may overwrite errno before the message is written.
        error = errno;
        // Leaves only the lambda: the scene is not kept, and the error line is written after
        // finish returns.
        return;
      }
    }
    if (keptScene_) sceneKept = scene_.keep();
  });
  if (failed < parts.size()) {
    unwritten(pictures[failed], error, console);
    return false;
  }
  if (!sceneKept) {
    unwritten(*keptScene_, scene_.error(), console);
    return false;
  }
  return true;
}

bool PictureOutput::publish(int width, int height, Console& console) {
  std::vector<std::string> parts;
  if (pictures_.size() > 1) {
    const int frames = static_cast<int>(pictures_.size());
    // Must give the names POV-Ray gave its frames: of 12, the third is "picture03.png". A single
    // picture has no number.
    for (int f = 1; f <= frames; ++f) parts.push_back(framePath(part_, f, frames));
  } else {
    parts.push_back(part_);
  }
  return wholeParts(parts, pictures_, width, height, console) &&
         putInPlace(parts, pictures_, console);
}

bool PictureOutput::publishVideo(int width, int height, int frames, const std::string& ffmpeg,
                                 Console& console) {
  std::vector<std::string> parts;
  for (int f = 1; f <= frames; ++f) parts.push_back(framePath(part_, f, frames));
  // The frames of a video have no names of their own for the user, so an error about any of them
  // names OUT.
  const std::vector<std::string> names(parts.size(), output_);
  if (!wholeParts(parts, names, width, height, console)) return false;
  const std::string extension = std::filesystem::path(output_).extension().string();
  // The temporary video takes OUT's extension, so "spin.webm" is made as "video.webm".
  const std::string video = folder_.path("video" + extension);
  if (const std::optional<std::string> failure =
          encodeTurntableVideo(ffmpeg, parts, video, folder_.path(""), &interruption_)) {
    console.errf("Error: Unable to write the video \"%s\": %s\n", output_.c_str(),
                 failure->c_str());
    return false;
  }
  // A list of one, so that the video gets the same guarded rename and the kept scene follows it.
  return putInPlace({video}, {output_}, console);
}
