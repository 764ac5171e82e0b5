// A structure's own geometry as one mesh2 of all its merged layers, declared once and shared.
#pragma once

#include <cstdint>

#include "scene/outline.h"
#include "scene/scene_sink.h"
#include "scene/triangulation.h"

// Writes "mesh2{...}\n" for the merged layers of `outline`: every polygon's top and base
// faces and its walls, vertices in grid steps relative to the mesh's lowest corner, heights
// in database units as read, then one "translate" to that corner and one "scale" by
// `userUnit` (the size of a database unit in user units) over the grid factor. One layer
// takes its texture; several take "uv_mapping" and a "texture_map" of their textures, each
// face's uv in the band of its layer. A polygon that cannot be triangulated is written as a
// prism of its rings after the mesh. Returns the count of such polygons; writes nothing for
// an outline without polygons.
std::int32_t writeSharedGeometry(SceneSink& scene, const CellOutline& outline, double userUnit,
                                 Triangulator& triangulator);

// Writes `value` as the shortest text that reads back as the same float ("206.2", "-0.5").
void writeShortest(SceneSink& scene, float value);
// Writes `value` as the shortest text that reads back as the same double ("0.001").
void writeShortest(SceneSink& scene, double value);
