// The transforms that place an instance or a label: magnification, mirror, point and turn.
#pragma once

#include <cstdint>

#include "scene/scene_sink.h"

// "scale <MAG,MAG,1> " unless `mag` is exactly 1, then "scale <1,-1,1> " when `reflected`.
void writeScale(SceneSink& scene, float mag, std::int32_t reflected);

// "<X,Y,0>", or "<X,Y,Z>" when `z` is given.
void writePoint(SceneSink& scene, float x, float y, const float* z = nullptr);

// "Rotate_Around_Trans(<0,0,-R>,CENTRE)" with the centre as `writeCentre()` writes it: the
// stored rotation `r` is the negated angle, so the turn about z is by -r.
template <typename WriteCentre>
void writeTurnAbout(SceneSink& scene, float r, WriteCentre writeCentre) {
  scene.write("Rotate_Around_Trans(<0,0,");
  scene.writeFixed2(-r);
  scene.write(">,");
  writeCentre();
  scene.write(')');
}

// The turn about the point: "Rotate_Around_Trans(<0,0,-R>,<X,Y,0>)" (or with Z).
void writeTurn(SceneSink& scene, float r, float x, float y, const float* z = nullptr);
