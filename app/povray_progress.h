// What POV-Ray's console output tells of a render: its phase, its progress and why it failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class PovrayProgress {
 public:
  enum class Phase { Starting, Parsing, Tracing, Done };

  // Takes the next piece of POV-Ray's output; pieces may end anywhere in a line.
  void feed(std::string_view text);

  Phase phase() const { return phase_; }
  std::int64_t tokens() const { return tokens_; }  // parsed so far, in thousands
  int frame() const { return frame_; }             // from 1; 1 for a still
  int frames() const { return frames_; }
  // The share of the whole run's rows (every frame) traced so far, 0 to 1.
  double tracedShare() const;

  // The first parse error ("line 12: Parse Error: ..."), else empty.
  const std::string& parseError() const { return parseError_; }
  // Whether POV-Ray said it ran out of memory.
  bool outOfMemory() const { return outOfMemory_; }
  // The last line that reported a fatal error, else empty.
  const std::string& lastError() const { return lastError_; }
  // POV-Ray's own reason of the first thing it could not do ("Cannot write PNG data",
  // "Cannot access data in file."), wherever it stood in its output, else empty.
  const std::string& cannot() const { return cannot_; }

 private:
  void line(std::string_view text);

  std::string pending_;
  Phase phase_ = Phase::Starting;
  std::int64_t tokens_ = 0;
  std::int64_t pixels_ = 0;
  std::int64_t totalPixels_ = 0;
  int frame_ = 1;
  int frames_ = 1;
  bool outOfMemory_ = false;
  bool inParseError_ = false;
  std::string parseError_;
  std::string lastError_;
  std::string cannot_;
};

// One line of the progress bar, `width` characters of bar: "[####......]  42% traced, 0:12
// left" while tracing (the time left from `elapsedSeconds` of tracing), the tokens while
// parsing; with the frame for a turntable.
std::string progressLine(const PovrayProgress& progress, double tracingSeconds, int width = 30);
