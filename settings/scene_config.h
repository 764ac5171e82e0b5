// The scene configuration: camera, look-at point, lights, ambient light, font, process file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

// The point of the layout's bounding rectangle that a ViewPoint is placed relative to.
enum class Anchor : std::int32_t {
  Centre = 0,
  TopLeft = 1,
  TopRight = 2,
  BottomLeft = 3,
  BottomRight = 4,
};

// One placed point of the scene: the camera, the look-at point or a light.
struct ViewPoint {
  Anchor Position = Anchor::Centre;
  float XMod = 1;
  float YMod = 1;
  float ZMod = 1;
};

class SceneConfig {
 public:
  // The built-in defaults.
  SceneConfig();
  // Reads the config file at `path`, reporting on `console`; ask isValid() afterwards.
  SceneConfig(const std::string& path, Console& console);
  // Reads a config file's contents that are already in memory.
  static SceneConfig fromText(std::string_view contents, Console& console);

  bool isValid() const { return Valid != 0; }
  const ViewPoint& getCamera() const { return Camera; }
  const ViewPoint& getLookAt() const { return LookAt; }
  // The lights in the order of their blocks; empty without any.
  const std::vector<ViewPoint>& getLights() const { return Lights; }
  float getAmbient() const { return Ambient; }
  const std::optional<std::string>& getProcessFile() const { return ProcessFile; }
  const std::optional<std::string>& getFont() const { return Font; }

 private:
  void read(std::string_view contents, Console& console);

  ViewPoint Camera;
  ViewPoint LookAt;
  std::vector<ViewPoint> Lights;
  std::int32_t Valid = 1;
  std::optional<std::string> Font;
  std::optional<std::string> ProcessFile;
  float Ambient = 1.2f;
};
