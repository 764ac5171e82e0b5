// The union of a cluster's outlines with Clipper, collected into polygons with their holes.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/clipper_paths.h"
#include "geometry/outline.h"

// How deep a polygon is cut at most (each level cuts it in strips across one side).
constexpr int kMostCuts = 40;

// A cluster of more points than this is united without Clipper's strictly simple pass, which
// compares every two points of a ring; its polygons are made so one by one, after the cuts.
constexpr std::size_t kStrictPoints = 1024;

// Shapes of a cluster united in one call of Clipper: at most this many. A larger cluster is
// united in batches of this many shapes and then the batches' unions two by two, since the
// time of one union grows with the square of its outlines (a chain of overlapping shapes, a
// pile on one spot).
constexpr std::size_t kBatchShapes = 256;

// The union of `subjects`, whose shapes' rings start at `shapeEnds` (the last entry their
// end): strictly simple when `strict`, else in batches (see kBatchShapes).
void unite(ClipperLib::Clipper& clipper, const Paths& subjects,
           const std::vector<std::size_t>& shapeEnds, Paths& solution, bool strict);

// Appends the union of `subjects` (shapes of Manhattan edges alone) cut into strips, the
// shapes cut first and each strip united by itself (see collect), when it is a large union:
// Clipper's time on one union of many shapes grows faster than their points, and the
// strips' unions are its pieces already. Each strip's union is exactly the whole union's part
// in it: the cuts and the crossings of such edges are all on the grid. False, with `layer`
// as it was, when the shapes have other edges or no line can be drawn; `subjects` is then
// as it was, else turned.
bool uniteInStrips(Paths& subjects, LayerOutline& layer);

// The polygons of the union in Clipper's order of their outer rings, each with its holes in
// Clipper's order. A hole belongs to the smallest outer ring that holds it. A polygon of too
// many points or holes is cut in pieces (up to `cuts` deep; see appendPolygon), and a union
// that is not `strict`ly simple is made so polygon by polygon.
void collect(Paths& rings, LayerOutline& layer, bool strict = true, bool cut = false,
             int cuts = kMostCuts);
