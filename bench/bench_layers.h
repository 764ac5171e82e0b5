// The layer set of the benchmark stream, shared by its generator and its reader.
#pragma once

#include <array>
#include <cstdint>

struct BenchLayer {
  const char* name;
  std::int32_t layer;
  std::int32_t datatype;
  float height;
  float thickness;
  float red;
  float green;
  float blue;
};

// Heights and thicknesses in database units (1 nm).
inline constexpr std::array<BenchLayer, 9> kBenchLayers = {{
    {"nwell", 64, 20, 0, 300, 0.6f, 0.6f, 0.3f},
    {"diff", 65, 20, 0, 150, 0.3f, 0.8f, 0.3f},
    {"poly", 66, 20, 300, 180, 0.8f, 0.2f, 0.2f},
    {"licon", 66, 44, 480, 440, 0.4f, 0.4f, 0.4f},
    {"li1", 67, 20, 920, 100, 0.6f, 0.3f, 0.8f},
    {"mcon", 67, 44, 1020, 340, 0.4f, 0.4f, 0.4f},
    {"met1", 68, 20, 1360, 360, 0.3f, 0.4f, 0.9f},
    {"via", 68, 44, 1720, 270, 0.4f, 0.4f, 0.4f},
    {"met2", 69, 20, 1990, 360, 0.9f, 0.6f, 0.2f},
}};
