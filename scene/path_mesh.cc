// Writing a path's segments as boxes of a triangle mesh.
#include "scene/path_mesh.h"

#include <cmath>
#include <cstdint>

#include "scene/number_format.h"
#include "scene/scene_names.h"

namespace {

// Vertex numbers, relative to the first of a segment's eight, of its twelve triangles.
constexpr std::int32_t kTriangles[12][3] = {
    {0, 1, 2}, {1, 2, 3},  // start end
    {4, 5, 6}, {5, 6, 7},  // far end
    {0, 1, 5}, {0, 4, 5},  // top
    {2, 3, 6}, {3, 6, 7},  // base
    {1, 3, 7}, {1, 5, 7},  // side A - w(c, s) to B - w(c, s)
    {0, 2, 4}, {2, 4, 6},  // side A + w(c, s) to B + w(c, s)
};

void writeVertex(SceneSink& scene, float x, float y, float z) {
  char* out = scene.reserve(3 * kMaxFloatText + 5);
  out[0] = ',';
  out[1] = '<';
  out = formatSceneFixed2(out + 2, x);
  *out++ = ',';
  out = formatSceneFixed2(out, y);
  *out++ = ',';
  out = formatSceneFixed2(out, z);
  *out++ = '>';
  scene.commit(out);
}

struct Extensions {
  float start = 0;
  float end = 0;
};

Extensions extensionsOf(const PathElement& path) {
  switch (path.pathType) {
    case 1:  // round ends, drawn square like type 2
    case 2: {
      const float w = std::fabs(path.halfWidth);
      return {w, w};
    }
    case 4:
      return {path.bgnExtn, path.endExtn};
    default:
      return {};
  }
}

}  // namespace

void writePathMesh(SceneSink& scene, const PathElement& path) {
  const float w = path.halfWidth;
  if (w == 0 || path.vertexCount < 2) return;
  const std::span<const Point> p = path.centreLine();
  const std::int32_t segments = path.vertexCount - 1;
  const float top = -(path.height + path.thickness);
  const float base = -path.height;
  const Extensions extension = extensionsOf(path);

  scene.write("mesh2 { vertex_vectors { ");
  scene.writeInt(std::int64_t{8} * segments);
  for (std::int32_t k = 0; k < segments; ++k) {
    const Point& from = p[static_cast<std::size_t>(k)];
    const Point& to = p[static_cast<std::size_t>(k) + 1];
    // The arc tangent of the float differences in double precision, as C's atan2 takes them.
    const double theta =
        std::atan2(static_cast<double>(from.x - to.x), static_cast<double>(to.y - from.y));
    const auto c = static_cast<float>(std::cos(theta));
    const auto s = static_cast<float>(std::sin(theta));
    float ax = from.x;
    float ay = from.y;
    if (k == 0) {
      ax = from.x + s * extension.start;
      ay = from.y - c * extension.start;
    }
    float bx = to.x;
    float by = to.y;
    if (k == segments - 1) {
      bx = to.x - s * extension.end;
      by = to.y + c * extension.end;
    }
    const float wc = w * c;
    const float ws = w * s;
    writeVertex(scene, ax + wc, ay + ws, top);
    writeVertex(scene, ax - wc, ay - ws, top);
    writeVertex(scene, ax + wc, ay + ws, base);
    writeVertex(scene, ax - wc, ay - ws, base);
    writeVertex(scene, bx + wc, by + ws, top);
    writeVertex(scene, bx - wc, by - ws, top);
    writeVertex(scene, bx + wc, by + ws, base);
    writeVertex(scene, bx - wc, by - ws, base);
  }
  scene.write("} face_indices { ");
  scene.writeInt(std::int64_t{12} * segments);
  for (std::int32_t k = 0; k < segments; ++k) {
    const std::int64_t b = std::int64_t{8} * k;
    char* out = scene.reserve(12 * (3 * 24 + 5));
    for (const auto& triangle : kTriangles) {
      out[0] = ',';
      out[1] = '<';
      out = formatInt(out + 2, b + triangle[0]);
      *out++ = ',';
      out = formatInt(out, b + triangle[1]);
      *out++ = ',';
      out = formatInt(out, b + triangle[2]);
      *out++ = '>';
    }
    scene.commit(out);
  }
  scene.write("} texture{");
  writeTextureId(scene, path.layerName ? *path.layerName : std::string_view());
  scene.write("}}\n");
}
