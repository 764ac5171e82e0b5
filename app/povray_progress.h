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
  // The size of the scene POV-Ray parses, for parsedShare.
  void setSceneBytes(std::uint64_t bytes) { sceneBytes_ = bytes; }
  // The share of the scene (of this frame's parse) parsed so far, estimated from the tokens
  // read against the scene's bytes at kSceneBytesPerToken: at most 0.99 while parsing, 1 once
  // tracing; 0 without the scene's size.
  double parsedShare() const;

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
  std::uint64_t sceneBytes_ = 0;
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

// The bytes of layrender's scenes per token that POV-Ray counts: measured on merged scenes of
// real layouts (a routed block 2.2, an SRAM macro 2.5; vertices and indices).
inline constexpr double kSceneBytesPerToken = 2.3;

// One line of the progress bar, `width` characters of bar: "[####......]  42% traced, 0:12
// left" while tracing (the time left from `tracingSeconds` of tracing); while parsing, with
// the scene's size, "[#.........] parsing 12% of the scene, 1:10 left" (from `parsingSeconds`
// of this parse), else the tokens; with the frame for a turntable.
std::string progressLine(const PovrayProgress& progress, double tracingSeconds, int width = 30,
                         double parsingSeconds = 0);
