// Streams of large or geometrically nasty but well-formed shapes, on met1 (68/20) of the sky130
// process file: one structure "top" each. The tests write them small; bench/hostile writes
// them at full size and times both scene forms.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gds/gds_builder.h"

enum class HostileKind {
  kIdentical,  // `size` rectangles on one spot
  kChain,      // `size` rectangles in a row, each overlapping the next
  kStaircase,  // the same, each one step up and right of the last
  kGrid,       // `size` horizontal and `size` vertical wires crossing: one polygon, holes
  kRing,       // one self-crossing boundary of `size` points, a random walk
  kStar,       // a five-pointed star in one ring, a square wound twice, beside a square
};

inline bool hostileKindOf(std::string_view name, HostileKind& kind) {
  const struct {
    std::string_view name;
    HostileKind kind;
  } kinds[] = {{"identical", HostileKind::kIdentical}, {"chain", HostileKind::kChain},
               {"staircase", HostileKind::kStaircase}, {"grid", HostileKind::kGrid},
               {"ring", HostileKind::kRing},           {"star", HostileKind::kStar}};
  for (const auto& k : kinds) {
    if (k.name == name) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

// The points of a random walk of `count` steps of up to 2000 units each way, the walk
// pulled back toward the origin so that it crosses itself often; not closed.
inline std::vector<Xy> randomWalk(std::int32_t count, std::uint64_t seed) {
  std::vector<Xy> points;
  std::int64_t x = 0, y = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto a = static_cast<std::int64_t>((seed >> 33) % 4001) - 2000;
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto b = static_cast<std::int64_t>((seed >> 33) % 4001) - 2000;
    x += a - x / 64;
    y += b - y / 64;
    points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
  }
  return points;
}

inline GdsBuilder hostileStream(HostileKind kind, std::int32_t size) {
  constexpr int kMet1 = 68;
  constexpr int kDrawing = 20;
  GdsBuilder stream;
  stream.library().structure("top");
  switch (kind) {
    case HostileKind::kIdentical:
      for (std::int32_t i = 0; i < size; ++i) {
        stream.boundary(kMet1, kDrawing, rectangle(0, 0, 1000, 500));
      }
      break;
    case HostileKind::kChain:
      for (std::int32_t i = 0; i < size; ++i) {
        stream.boundary(kMet1, kDrawing, rectangle(100 * i, 0, 100 * i + 250, 140));
      }
      break;
    case HostileKind::kStaircase:
      for (std::int32_t i = 0; i < size; ++i) {
        stream.boundary(kMet1, kDrawing, rectangle(100 * i, 100 * i, 100 * i + 250, 100 * i + 250));
      }
      break;
    case HostileKind::kGrid: {
      const std::int32_t length = 400 * size;
      for (std::int32_t i = 0; i < size; ++i) {
        stream.path(kMet1, kDrawing, 140, {{0, 400 * i + 200}, {length, 400 * i + 200}});
        stream.path(kMet1, kDrawing, 140, {{400 * i + 200, 0}, {400 * i + 200, length}});
      }
      break;
    }
    case HostileKind::kRing: {
      std::vector<Xy> ring = randomWalk(size, 17);
      ring.push_back(ring.front());
      stream.boundary(kMet1, kDrawing, ring);
      break;
    }
    case HostileKind::kStar:
      // Even-odd: the pentagon in the middle is empty, and so is the square wound twice.
      stream.boundary(
          kMet1, kDrawing,
          {{0, 3000}, {1763, -2427}, {-2853, 927}, {2853, 927}, {-1763, -2427}, {0, 3000}});
      stream.boundary(kMet1, kDrawing,
                      {{5000, 0},
                       {7000, 0},
                       {7000, 2000},
                       {5000, 2000},
                       {5000, 1},
                       {7001, 1},
                       {7001, 2001},
                       {5000, 2001},
                       {5000, 0}});
      stream.boundary(kMet1, kDrawing, rectangle(9000, 0, 10000, 1000));
      break;
  }
  stream.endStructure().endLibrary();
  return stream;
}
