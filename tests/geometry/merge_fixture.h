// What the tests of the merge share: shapes added to a cell's grid, rings compared and
// measured, and the checks every merged outline must pass.
#pragma once

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/cell_merge.h"
#include "geometry/triangulation.h"

inline const std::string kMetal = "met1";

inline const std::string kPoly = "poly";

using Ring = std::vector<OutlinePoint>;

inline void addBoundary(CellGrid& grid, const std::vector<GridPoint>& points,
                        const std::string& layer = kMetal) {
  GridShape shape;
  shape.layerName = &layer;
  shape.height = 1000;
  shape.thickness = 500;
  grid.addShape(shape, points);
}

inline void addRectangle(CellGrid& grid, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                         std::int32_t y1, const std::string& layer = kMetal) {
  addBoundary(grid, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, layer);
}

inline void addPath(CellGrid& grid, const std::vector<GridPoint>& points, std::int32_t width,
                    std::int16_t type = 0, std::int32_t bgnExtn = 0, std::int32_t endExtn = 0,
                    const std::string& layer = kMetal) {
  GridShape shape;
  shape.layerName = &layer;
  shape.height = 1000;
  shape.thickness = 500;
  shape.isPath = true;
  shape.pathType = type;
  shape.width = width;
  shape.bgnExtn = bgnExtn;
  shape.endExtn = endExtn;
  grid.addShape(shape, points);
}

inline Ring ringOf(const PolygonView& polygon, std::size_t r) {
  const auto ring = polygon.ring(r);
  return Ring(ring.begin(), ring.end());
}

// The ring turned to start at its smallest point, so that rings compare by their points.
inline Ring normalised(Ring ring) {
  std::rotate(ring.begin(),
              std::min_element(ring.begin(), ring.end(),
                               [](const OutlinePoint& a, const OutlinePoint& b) {
                                 return a.x != b.x ? a.x < b.x : a.y < b.y;
                               }),
              ring.end());
  return ring;
}

inline double signedArea(const Ring& ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const OutlinePoint& a = ring[i];
    const OutlinePoint& b = ring[(i + 1) % ring.size()];
    sum += static_cast<double>(a.x) * static_cast<double>(b.y) -
           static_cast<double>(b.x) * static_cast<double>(a.y);
  }
  return sum / 2;
}

inline double areaOf(const LayerOutline& layer) {
  double area = 0;
  for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
    const PolygonView polygon = layer.polygon(p);
    for (std::size_t r = 0; r < polygon.ringCount(); ++r) area += signedArea(ringOf(polygon, r));
  }
  return area;
}

// What every merged ring must be: three points or more, none repeated, none on the line of
// its neighbours; outer rings counter-clockwise, holes clockwise; and a polygon that the
// triangulator covers.
inline void expectValid(const CellOutline& outline) {
  Triangulator triangulator;
  for (const LayerOutline& layer : outline.layers) {
    for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
      const PolygonView polygon = layer.polygon(p);
      for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
        const Ring ring = ringOf(polygon, r);
        ASSERT_GE(ring.size(), 3u);
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const OutlinePoint& a = ring[i];
          const OutlinePoint& b = ring[(i + 1) % ring.size()];
          const OutlinePoint& c = ring[(i + 2) % ring.size()];
          EXPECT_FALSE(a == b);
          EXPECT_NE((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0) << "collinear";
        }
        EXPECT_EQ(signedArea(ring) > 0, r == 0) << "ring " << r << " turns the wrong way";
      }
      std::vector<Triangle> triangles;
      EXPECT_TRUE(triangulator.triangulate(polygon, triangles));
    }
  }
}

// Clipper's own area of the union of `paths`, each filled even-odd by itself, then united.
inline double unionArea(const std::vector<ClipperLib::Path>& rings) {
  ClipperLib::Paths all;
  for (const ClipperLib::Path& ring : rings) {
    ClipperLib::Paths filled;
    ClipperLib::SimplifyPolygon(ring, filled, ClipperLib::pftEvenOdd);
    all.insert(all.end(), filled.begin(), filled.end());
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(all, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double area = 0;
  for (const auto& ring : united) area += ClipperLib::Area(ring);
  return area;
}

inline ClipperLib::Path pathOf(const std::vector<GridPoint>& points) {
  ClipperLib::Path path;
  for (const GridPoint& p : points) path.emplace_back(p.x, p.y);
  return path;
}

inline std::vector<GridPoint> box(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                  std::int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Every hole lies inside its own outer ring: each of its points inside or on it.
inline void expectHolesInside(const LayerOutline& layer) {
  for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
    const PolygonView polygon = layer.polygon(p);
    ClipperLib::Path outer;
    for (const OutlinePoint& q : polygon.ring(0)) outer.emplace_back(q.x, q.y);
    for (std::size_t r = 1; r < polygon.ringCount(); ++r) {
      for (const OutlinePoint& q : polygon.ring(r)) {
        EXPECT_NE(ClipperLib::PointInPolygon(ClipperLib::IntPoint(q.x, q.y), outer), 0)
            << "polygon " << p << " hole " << r;
      }
    }
  }
}

inline Ring ringFrom(const std::vector<GridPoint>& points) {
  Ring ring;
  for (const GridPoint& p : points) ring.push_back({p.x, p.y});
  return ring;
}
