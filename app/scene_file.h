// A file that a run writes (a scene, a picture): written beside its place and put there only
// when it is complete.
#pragma once

#include <cstdio>
#include <string>

class Interruption;

class SceneFile {
 public:
  // With an `interruption`, the file in the making is removed when a signal ends the run.
  explicit SceneFile(Interruption* interruption = nullptr) : interruption_(interruption) {}
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;
  // Removes a temporary file that was not put in place.
  ~SceneFile() { discard(); }

  // Opens the scene at `path` for writing. Where `path` names a regular file or nothing, the
  // scene goes to a new file in the same folder (the folder of the file a link leads to), so
  // that whatever is at `path` stays as it is until keep(); anything else (a FIFO, a device,
  // the file of the program's own standard output) is written directly. Null when it cannot
  // be opened. The caller closes the stream.
  std::FILE* open(const std::string& path);
  // After the stream is closed: puts the scene at its path. False when that fails, which
  // leaves the path as it was.
  bool keep();
  // Removes the scene written so far, leaving the path as it was. Nothing for a direct write.
  void discard();
  // The system's error number of the last open() or keep() that failed.
  int error() const { return error_; }
  // Where the file is being written: the new file beside its path, or its path for a direct
  // write, until keep() or discard().
  const std::string& writtenPath() const { return temporary_.empty() ? target_ : temporary_; }

 private:
  Interruption* interruption_;
  std::string target_;
  std::string temporary_;  // empty when writing directly or once kept or removed
  int error_ = 0;
};
