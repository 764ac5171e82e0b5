// Points of a ring on the line through their neighbours, dropped.
#pragma once

#include "geometry/clipper_paths.h"

bool collinear(const IntPoint& a, const IntPoint& b, const IntPoint& c);

// Drops the points of a ring that lie on the line through their neighbours: a union keeps
// the corners of the shapes that met along an edge. (In a strictly simple ring such a point
// lies between its neighbours, so that dropping it changes nothing else.)
void dropCollinear(Path& ring);
