// What a picture run writes, in the making until it is whole: the scene (kept or not) and
// POV-Ray's pictures, in a private folder beside the picture or beside the kept scene, put in
// place together once each picture is checked, and gone without a trace otherwise.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/render_folder.h"
#include "app/scene_file.h"
#include "base/console.h"

class Interruption;

class PictureOutput {
 public:
  // `pictures`: OUT, or a turntable's frames; `keptScene`: the scene that stays (--keep-scene,
  // or beside OUT for --dry-run); `render`: whether POV-Ray will render (not for --dry-run).
  PictureOutput(Interruption& interruption, std::string output, std::vector<std::string> pictures,
                std::optional<std::string> keptScene, bool render);

  // Makes the render folder and opens the scene in the making; null after the error line,
  // which names the user's path and the system's reason.
  std::FILE* openScene(Console& console);
  // After the scene's stream is closed: whether it was written whole (`written`, with the
  // error number of its first failed write), else the error line and false.
  bool sceneClosed(bool written, int error, Console& console);
  // Removes the scene in the making (a conversion that did not end well).
  void discardScene() { scene_.discard(); }
  // Where POV-Ray reads the scene, and where it writes the picture (its frames numbered as
  // POV-Ray numbers them).
  const std::string& scenePath() const { return scene_.writtenPath(); }
  const std::string& picturePart() const { return part_; }
  const std::vector<std::string>& pictures() const { return pictures_; }

  // Puts the kept scene in place (after a dry run, or a render that failed: the scene is whole
  // and shows what POV-Ray made of it). False after the error line.
  bool keepScene(Console& console);
  // After POV-Ray ended well: each picture it wrote is a whole PNG of `width` x `height`, and
  // all of them (and the kept scene) are put in place together; else the error line names
  // the first that is not, and nothing is put in place. False after the error line.
  bool publish(int width, int height, Console& console);
  // The same for a turntable's video at OUT: each of the `frames` frames POV-Ray wrote is a
  // whole PNG of `width` x `height`, `ffmpeg` makes the video of them in the render folder,
  // and it (and the kept scene) is put in place. False after the error line.
  bool publishVideo(int width, int height, int frames, const std::string& ffmpeg, Console& console);

 private:
  void unwritten(const std::string& path, int error, Console& console) const;
  // Whether each of `parts` is a whole PNG of the size, else the error line for `pictures[i]`.
  bool wholeParts(const std::vector<std::string>& parts, const std::vector<std::string>& pictures,
                  int width, int height, Console& console) const;
  // Renames `parts` over `pictures` and keeps the scene, all before a signal ends the run.
  bool putInPlace(const std::vector<std::string>& parts, const std::vector<std::string>& pictures,
                  Console& console);

  Interruption& interruption_;
  std::string output_;
  std::vector<std::string> pictures_;
  std::optional<std::string> keptScene_;
  bool render_;
  RenderFolder folder_;
  SceneFile scene_;
  std::string part_;
};
