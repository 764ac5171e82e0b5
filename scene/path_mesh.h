// A path as a POV-Ray mesh2: one closed box of eight vertices and twelve triangles per segment.
#pragma once

#include "model/cell.h"
#include "scene/scene_sink.h"

// Writes "mesh2 { ... }\n" for `path` on one line. Writes nothing when the half width is 0
// or the centre line has fewer than 2 vertices. Ends are lengthened by the path type: types
// 1 and 2 by the magnitude of the half width, type 4 by its own extensions, others not.
void writePathMesh(SceneSink& scene, const PathElement& path);
