// How the numbers of the merged form stand for database units.
#pragma once

#include <string>
#include <string_view>

#include "scene/number_format.h"

// Every object of the merged geometry holds its coordinates in grid steps with the point moved
// `shift` places to the left (12345 steps are "12.345" at a shift of 3), and its scale is
// userUnit * 10^shift over its grid factor. POV-Ray drops a hit on a mesh or a prism farther
// than 1e7 of the object's own units from the ray's start; a shift makes those units larger
// for a scene seen from far.
struct GeometryUnits {
  double userUnit = 1;  // the size of a database unit in user units
  int shift = 0;        // 0 to kMostShift
  double reach = 0;     // the farthest the scene's camera or a light stands, in user units
};

// The units of a scene whose camera and lights stand at most `reach` user units from the
// layout: the least shift at which POV-Ray still sees a mesh of whole database units from ten
// times that far. A shift of 0 (whole grid steps) up to a reach of 1e6 database units.
GeometryUnits geometryUnitsFor(double userUnit, double reach);

// Whether a mesh may keep its heights from 0 to 1 and be stretched to a layer `thickness`
// user units thick: the stretch divides the distances along z by the thickness, which must
// leave the scene's camera and lights within POV-Ray's reach of the mesh.
bool mayStretch(const GeometryUnits& units, double thickness);

// The power of ten that brings a layout too small for POV-Ray (unresolvableSpan), whose larger
// side spans `span` user units, to about a thousand user units; 0 for any other. A layout too
// large is not scaled down: POV-Ray bounds each object at its own scale before the scale of
// what holds it, and loses those past 2e10.
int resolvingPower(double span);

// 10^exponent written out in digits ("1000", "0.001"); empty for 0.
std::string powerOfTenText(int exponent);

// Why POV-Ray cannot show, from the camera the scene places on it, a layout whose larger side
// spans `span` user units: "small" or "large"; empty when it can (or when there is no layout).
// The merged geometry itself is exact at any usable unit; the camera stands in user units.
std::string_view unresolvableSpan(double span);

// 10^exponent, multiplied up in doubles (the scale of a shift).
double powerOfTen(int exponent);
