// The scene preamble: includes, corner comments, camera, lights, textures and the box.
#include "scene/preamble.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/scene_names.h"

namespace {

// The rectangle's half sizes, centre and the viewing distance, all single floats.
struct Frame {
  // The edges are copied as given and the other five are derived from them, so a Frame is only
  // consistent when frameOf() makes it.
  float xmin, xmax, ymin, ymax;
  float w, h, cx, cy, d;
};

Frame frameOf(const Box<float>& e) {
  Frame f{e.xmin, e.xmax, e.ymin, e.ymax, 0, 0, 0, 0, 0};
  f.w = static_cast<float>((e.xmax - e.xmin) * 0.5);
  f.h = static_cast<float>((e.ymax - e.ymin) * 0.5);
  f.cx = e.xmin + f.w;
  f.cy = e.ymin + f.h;
  // The larger half size sets the distance: a rectangle 100 by 40 has w 50 and h 20, so d is 90.
  f.d = static_cast<float>(1.8 * (f.w > f.h ? f.w : f.h));
  // A rectangle of no size would put the camera on the point it looks at.
  if (f.d >= 0 && f.d < 0.01) f.d = 1;
  return f;
}

// A point in scene coordinates, where up is negative z.
struct Placed {
  float x, y, z;
};

// The multipliers scale the anchor's own coordinates and are not offsets from it: with xmin 0,
// TopLeft gives x 0 whatever XMod is. Centre keeps the values set before the switch.
Placed place(const ViewPoint& point, const Frame& f) {
  float ax = f.cx;
  float ay = f.cy;
  switch (point.Position) {
    case Anchor::Centre:
      break;
    case Anchor::TopLeft:
      ax = f.xmin;
      ay = f.ymax;
      break;
    case Anchor::TopRight:
      ax = f.xmax;
      ay = f.ymax;
      break;
    case Anchor::BottomLeft:
      ax = f.xmin;
      ay = f.ymin;
      break;
    case Anchor::BottomRight:
      ax = f.xmax;
      ay = f.ymin;
      break;
  }
  // Negated so that a positive ZMod puts the point above the layout, in units of the viewing
  // distance.
  return {point.XMod * ax, point.YMod * ay, -(point.ZMod * f.d)};
}

// Preamble numbers print an exact zero as 0.00, whatever its sign.
void number(SceneSink& scene, float value) {
  // Negative zero compares equal to 0 and is replaced. The conditional has type double, so the
  // double overload of writeFixed2 is the one called.
  scene.writeFixed2(value == 0 ? 0.0 : value);
}

// "<x,y,z>" or, with `blanks`, "<x, y, z>".
void vector(SceneSink& scene, float x, float y, float z, bool blanks = false) {
  const std::string_view comma = blanks ? ", " : ",";
  scene.write('<');
  number(scene, x);
  scene.write(comma);
  number(scene, y);
  scene.write(comma);
  number(scene, z);
  scene.write('>');
}

// POV-Ray reads the line as a comment up to the newline, so the corners do not affect the picture.
void corner(SceneSink& scene, std::string_view label, float x, float y) {
  scene.write("// ");
  scene.write(label);
  scene.write(": ");
  number(scene, x);
  scene.write(", ");
  number(scene, y);
  scene.write('\n');
}

void light(SceneSink& scene, float x, float y, float z) {
  scene.write("light_source {");
  vector(scene, x, y, z);
  scene.write(" White }\n");
}

// A metal layer's identifier names a whole texture with a finish, another layer's a bare pigment.
// F_MetalA comes from metals.inc, so the includes must already be written.
void texture(SceneSink& scene, const LayerDef& layer) {
  scene.write("#declare ");
  writeTextureId(scene, layer.name);
  scene.write(layer.metal != 0 ? " = texture{pigment{rgbf <" : " = pigment{rgbf <");
  number(scene, layer.red);
  scene.write(", ");
  number(scene, layer.green);
  scene.write(", ");
  number(scene, layer.blue);
  scene.write(", ");
  number(scene, layer.filter);
  scene.write(layer.metal != 0 ? ">} finish{F_MetalA}}\n" : ">}\n");
}

// The camera, the lights, the background and the ambient light of the config.
void writeView(SceneSink& scene, const SceneConfig& config, const Frame& f) {
  const ViewPoint& camera = config.getCamera();
  const Placed at = place(camera, f);
  scene.write("camera {\n\tlocation ");
  vector(scene, at.x, at.y, at.z, camera.Position != Anchor::Centre);
  // The sky points to negative z to match the heights. It and the right vector precede look_at
  // because POV-Ray turns the camera with the vectors set so far.
  scene.write("\n\tsky <0,0,-1>\n\tright x*image_width/image_height\n\tlook_at ");
  const Placed lookAt = place(config.getLookAt(), f);
  vector(scene, lookAt.x, lookAt.y, lookAt.z);
  scene.write("\n}\n");

  // Without configured lights, one stands straight above the centre at the viewing distance.
  // viewReach() repeats this choice, so the two must change together.
  if (config.getLights().empty()) {
    light(scene, f.cx, f.cy, -f.d);
  } else {
    for (const ViewPoint& point : config.getLights()) {
      const Placed p = place(point, f);
      light(scene, p.x, p.y, p.z);
    }
  }

  scene.write("background { color Black }\n");
  const float ambient = config.getAmbient();
  scene.write("global_settings { ambient_light rgb ");
  vector(scene, ambient, ambient, ambient);
  scene.write(" }\n");
}

}  // namespace

// Places the camera and lights with the same place() as writeView(), then takes the largest
// distance to the four corners. For a rectangle 100 by 40, the default light at height 90 is about
// 104.9 from each corner.
double viewReach(const Box<float>& extent, const SceneConfig& config) {
  const Frame f = frameOf(extent);
  std::vector<Placed> points{place(config.getCamera(), f)};
  if (config.getLights().empty()) points.push_back({f.cx, f.cy, -f.d});
  for (const ViewPoint& light : config.getLights()) points.push_back(place(light, f));
  double reach = 0;
  for (const Placed& p : points) {
    for (const float x : {f.xmin, f.xmax}) {
      for (const float y : {f.ymin, f.ymax}) {
        // The corners lie at height 0, so p.z alone is the vertical difference; layer heights do
        // not count.
        reach = std::max(reach, std::hypot(static_cast<double>(p.x) - x,
                                           static_cast<double>(p.y) - y, static_cast<double>(p.z)));
      }
    }
  }
  return reach;
}

void writePreamble(SceneSink& scene, const Box<float>& extent, const SceneConfig& config,
                   const LayerTable& layers, float unitScale, bool boundingBoxMode,
                   std::string_view view) {
  // These come first because later text uses their names, such as White and F_MetalA.
  scene.write(
      "#include \"colors.inc\"\n"
      "#include \"metals.inc\"\n"
      "#include \"transforms.inc\"\n");
  const Frame f = frameOf(extent);
  corner(scene, "TopLeft", f.xmin, f.ymax);
  corner(scene, "TopRight", f.xmax, f.ymax);
  corner(scene, "BottomLeft", f.xmin, f.ymin);
  corner(scene, "BottomRight", f.xmax, f.ymin);
  corner(scene, "Centre", f.cx, f.cy);

  if (!view.empty()) {
    scene.write(view);
  } else {
    writeView(scene, config, f);
  }

  for (const LayerDef& layer : layers.layers()) {
    // A hidden layer gets no declaration, so scene text must not use its identifier.
    if (layer.show != 0) texture(scene, layer);
  }

  if (boundingBoxMode) {
    scene.write("box {");
    // Heights are scaled to user units and negated: a top of 5000 at a scale of 0.001 lies at z
    // -5.
    vector(scene, f.xmin, f.ymin, -(layers.lowestHeight() * unitScale));
    scene.write(' ');
    vector(scene, f.xmax, f.ymax, -(layers.highestTop() * unitScale));
    scene.write(" texture { pigment { rgb <0.75, 0.75, 0.75> } } }");
  }
}
