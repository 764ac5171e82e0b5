// Tests of the one convexity test: the turn it reports, and the rings it refuses.
#include "geometry/convexity.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/outline.h"

namespace {

int turnOfRing(const std::vector<OutlinePoint>& ring) {
  return convexTurn(ring, [](const OutlinePoint& p) { return std::pair{p.x, p.y}; });
}

TEST(ConvexityTest, TurnOfConvexAndOtherRings) {
  struct Case {
    const char* name;
    std::vector<OutlinePoint> ring;
    int turn;
  };
  const std::vector<Case> cases = {
      {"counter-clockwise square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
      {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, -1},
      {"point on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 0},
      {"concave corner", {{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}, 0},
      // Turns left at every corner but winds twice around its centre.
      {"pentagram", {{0, 10}, {6, -8}, {-10, 3}, {10, 3}, {-6, -8}}, 0},
      {"two points", {{0, 0}, {10, 0}}, 0},
      // Products of differences beyond 64 bits keep their sign.
      {"far corners",
       {{-(std::int64_t{1} << 40), -(std::int64_t{1} << 40)},
        {std::int64_t{1} << 40, -(std::int64_t{1} << 40)},
        {std::int64_t{1} << 40, std::int64_t{1} << 40}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(turnOfRing(c.ring), c.turn);
  }
}

}  // namespace
