// The private folder beside a picture where POV-Ray renders it: the scene, the picture in the
// making and POV-Ray's state file, all removed with the folder.
#pragma once

#include <string>

class Interruption;

class RenderFolder {
 public:
  // With an `interruption`, a signal that ends the run removes the folder too.
  explicit RenderFolder(Interruption* interruption = nullptr) : interruption_(interruption) {}
  RenderFolder(const RenderFolder&) = delete;
  RenderFolder& operator=(const RenderFolder&) = delete;
  // Removes the folder with whatever is still in it.
  ~RenderFolder();

  // Makes a new hidden folder beside `output` (".spin.png.render-XXXXXX" for "spin.png"),
  // readable by this user alone; false when it cannot be made (error() says why).
  bool create(const std::string& output);
  // The path of `name` in the folder.
  std::string path(const std::string& name) const;
  int error() const { return error_; }

 private:
  Interruption* interruption_;
  std::string folder_;
  int error_ = 0;
};
