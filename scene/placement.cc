// Writing the scale, point and turn of a placed instance.
#include "scene/placement.h"

void writeScale(SceneSink& scene, float mag, std::int32_t reflected) {
  // The z factor stays 1, so a magnified instance keeps its layer heights.
  if (mag != 1) {
    scene.write("scale <");
    scene.writeFixed2(mag);
    scene.write(',');
    scene.writeFixed2(mag);
    scene.write(",1> ");
  }
  if (reflected != 0) scene.write("scale <1,-1,1> ");
}

void writePoint(SceneSink& scene, float x, float y, const float* z) {
  scene.write('<');
  scene.writeFixed2(x);
  scene.write(',');
  scene.writeFixed2(y);
  scene.write(',');
  // A null `z` writes a bare "0", not the "0.00" that a height of zero passed by pointer gives.
  if (z) {
    scene.writeFixed2(*z);
  } else {
    scene.write('0');
  }
  scene.write('>');
}

void writeTurn(SceneSink& scene, float r, float x, float y, const float* z) {
  // The lambda captures by reference, which is enough because `writeTurnAbout` calls it before
  // returning.
  writeTurnAbout(scene, r, [&] { writePoint(scene, x, y, z); });
}
