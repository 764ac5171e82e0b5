// Golden texts of the scene preamble: defaults, textures, box mode and degenerate rectangles.
#include "scene/preamble.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/captured_console.h"

namespace {

// These lines open the preamble text. The first golden test compares them as part of the whole
// text; the other tests look only at later parts, so a changed include should fail just that one.
const char* kIncludes =
    "#include \"colors.inc\"\n"
    "#include \"metals.inc\"\n"
    "#include \"transforms.inc\"\n";

// The colour channels default to 0, so tests about heights can leave them out. The layer and
// datatype numbers are not set here: blocks differ only in what the caller passes, which is enough
// for the repeated "poly" below.
LayerDef layer(const char* name, float height, float thickness, int show, int metal, float red = 0,
               float green = 0, float blue = 0, float filter = 0) {
  LayerDef def;
  def.name = name;
  def.height = height;
  def.thickness = thickness;
  def.show = show;
  def.metal = metal;
  def.red = red;
  def.green = green;
  def.blue = blue;
  def.filter = filter;
  return def;
}

// Runs the writer with a default configuration into a new sink, so no text carries over between
// calls. At the default scale of 0.001 a layer height of 100 comes out as 0.10 in the scene.
std::string preamble(const Box<float>& extent, const LayerTable& layers, float unitScale = 0.001f,
                     bool boundingBox = false) {
  SceneSink scene;
  writePreamble(scene, extent, SceneConfig(), layers, unitScale, boundingBox);
  return scene.text();
}

// The text from the camera up to its closing brace.
std::string cameraOf(const std::string& text) {
  // The search for the closing brace starts at the camera, and the 2 keeps both the brace and its
  // newline. The text must hold a camera block, since substr throws when the start is npos.
  const std::size_t start = text.find("camera {");
  return text.substr(start, text.find("}\n", start) + 2 - start);
}

// The camera distance is 1.8 times half the longer side: 100 / 2 * 1.8 = 90, placed at negative z.
// The blank in "Metal 1" becomes an underscore, a metal layer gets a texture with a finish, and
// other layers get a bare pigment. A repeated name is declared again, in table order. The colours
// 0.125 and 0.375 are exact in binary, so as ties they round to the even digit: 0.12 and 0.38.
TEST(Preamble, DefaultsWithTexturesOfDrawnLayers) {
  LayerTable layers;
  layers.addLayer(layer("Metal 1", 100, 50, 1, 1, 0.8f, 0.2f, 0.2f, 0));
  layers.addLayer(layer("poly", 10, 5, 1, 0, 0.1f, 0.9f, 0.125f, 0.5f));
  layers.addLayer(layer("hidden", 0, 5, 0, 0, 1, 1, 1, 0));
  layers.addLayer(layer("poly", 10, 5, 1, 0, 0.375f, 0, 0, 0));  // a second datatype
  EXPECT_EQ(preamble({0, 0, 100, 50}, layers),
            std::string(kIncludes) +
                "// TopLeft: 0.00, 50.00\n"
                "// TopRight: 100.00, 50.00\n"
                "// BottomLeft: 0.00, 0.00\n"
                "// BottomRight: 100.00, 0.00\n"
                "// Centre: 50.00, 25.00\n"
                "camera {\n"
                "\tlocation <50.00,25.00,-90.00>\n"
                "\tsky <0,0,-1>\n"
                "\tright x*image_width/image_height\n"
                "\tlook_at <50.00,25.00,0.00>\n"
                "}\n"
                "light_source {<50.00,25.00,-90.00> White }\n"
                "background { color Black }\n"
                "global_settings { ambient_light rgb <1.20,1.20,1.20> }\n"
                "#declare tMetal_1 = texture{pigment{rgbf <0.80, 0.20, 0.20, 0.00>} "
                "finish{F_MetalA}}\n"
                "#declare tpoly = pigment{rgbf <0.10, 0.90, 0.12, 0.50>}\n"
                "#declare tpoly = pigment{rgbf <0.38, 0.00, 0.00, 0.00>}\n");
}

// Here the height is the longer side: 40 / 2 * 1.8 = 36. The comparison runs to the end of the
// text, so a stray texture line after the ambient light would fail it.
TEST(Preamble, NoLayersNoTextures) {
  const std::string text = preamble({-20, 5, -10, 45}, LayerTable());
  EXPECT_EQ(text.substr(text.find("// TopLeft")),
            "// TopLeft: -20.00, 45.00\n"
            "// TopRight: -10.00, 45.00\n"
            "// BottomLeft: -20.00, 5.00\n"
            "// BottomRight: -10.00, 5.00\n"
            "// Centre: -15.00, 25.00\n"
            "camera {\n"
            "\tlocation <-15.00,25.00,-36.00>\n"
            "\tsky <0,0,-1>\n"
            "\tright x*image_width/image_height\n"
            "\tlook_at <-15.00,25.00,0.00>\n"
            "}\n"
            "light_source {<-15.00,25.00,-36.00> White }\n"
            "background { color Black }\n"
            "global_settings { ambient_light rgb <1.20,1.20,1.20> }\n");
}

// Heights are negated and scaled: the lowest drawn base is 100 * 0.001 = 0.10 and the highest top
// is (200 + 100) * 0.001 = 0.30. If layer "c" counted, its top of 1005 would push the far side to
// about -1.00.
TEST(Preamble, BoundingBoxSpansTheDrawnLayers) {
  LayerTable layers;
  layers.addLayer(layer("a", 100, 50, 1, 0));
  layers.addLayer(layer("b", 200, 100, 1, 1));
  layers.addLayer(layer("c", 5, 1000, 0, 0));  // not drawn: not in the box
  const std::string text = preamble({0, 0, 100, 50}, layers, 0.001f, true);
  const std::string box =
      "box {<0.00,0.00,-0.10> <100.00,50.00,-0.30> texture { pigment { rgb <0.75, 0.75, 0.75> } "
      "} }";
  // Without this check a shorter text would make the unsigned subtraction below wrap around, and
  // substr would throw instead of the test reporting a failure.
  ASSERT_GE(text.size(), box.size());
  EXPECT_EQ(text.substr(text.size() - box.size()), box);
  EXPECT_NE(text.find("#declare tb = texture{"), std::string::npos);
  // Box mode may only append: everything before the box has to equal the preamble written without
  // it. The box itself ends the text with no newline.
  EXPECT_EQ(text.substr(0, text.size() - box.size()), preamble({0, 0, 100, 50}, layers));
}

// With nothing drawn, the expected z values lie on both sides of the layout plane, whereas drawn
// layers at positive heights put both at negative z.
TEST(Preamble, BoundingBoxWithoutDrawnLayers) {
  const std::string text = preamble({0, 0, 10, 10}, LayerTable(), 0.001f, true);
  EXPECT_EQ(text.substr(text.find("box {")),
            "box {<0.00,0.00,-10.00> <10.00,10.00,10.00> texture { pigment { rgb <0.75, 0.75, "
            "0.75> } } }");
}

// The rectangle is inside out, its minimum above its maximum, so its size is negative: -20000000 /
// 2 * 1.8 = -18000000. Negating that for the camera gives a positive z. The sign must survive;
// taking an absolute size or replacing every small distance by 1 would change this output.
TEST(Preamble, EmptyLibraryPutsTheCameraBelowTheLayout) {
  const std::string text = preamble({10000000, 10000000, -10000000, -10000000}, LayerTable());
  EXPECT_EQ(text.substr(text.find("// TopLeft")),
            "// TopLeft: 10000000.00, -10000000.00\n"
            "// TopRight: -10000000.00, -10000000.00\n"
            "// BottomLeft: 10000000.00, 10000000.00\n"
            "// BottomRight: -10000000.00, 10000000.00\n"
            "// Centre: 0.00, 0.00\n"
            "camera {\n"
            "\tlocation <0.00,0.00,18000000.00>\n"
            "\tsky <0,0,-1>\n"
            "\tright x*image_width/image_height\n"
            "\tlook_at <0.00,0.00,0.00>\n"
            "}\n"
            "light_source {<0.00,0.00,18000000.00> White }\n"
            "background { color Black }\n"
            "global_settings { ambient_light rgb <1.20,1.20,1.20> }\n");
}

// A distance that would print on the look-at point becomes 1; others stay, the float
// product of the double 1.8 and the half size included.
TEST(Preamble, DistanceOfSmallRectangles) {
  struct Case {
    const char* name;
    Box<float> extent;
    const char* camera;
  };
  // A width of 0.01 gives 0.005 * 1.8 = 0.009 and the distance 1, while 0.02 gives 0.018, printed
  // as 0.02. The 2 by 10 case shows that the longer side counts: 5 * 1.8 = 9.
  const Case cases[] = {
      {"texts only", {0, 0, 0, 0}, "<0.00,0.00,-1.00>"},
      {"one point", {5, -3, 5, -3}, "<5.00,-3.00,-1.00>"},
      {"below a hundredth", {0, 0, 0.01f, 0}, "<0.00,0.00,-1.00>"},
      {"a hundredth", {0, 0, 0.02f, 0}, "<0.01,0.00,-0.02>"},
      {"taller than wide", {0, 0, 2, 10}, "<1.00,5.00,-9.00>"},
      {"float of the product", {0, 0, 0.3f, 0}, "<0.15,0.00,-0.27>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string camera = cameraOf(preamble(c.extent, LayerTable()));
    // The opening line's newline is at index 8, so a search from 10 finds the end of the location
    // line instead.
    EXPECT_EQ(camera.substr(0, camera.find('\n', 10) + 1),
              std::string("camera {\n\tlocation ") + c.camera + "\n");
  }
}

// Camera, look-at point and lights from a configuration, on the rectangle (0, 0)-(100, 50)
// (centre 50, 25, distance 90) or one away from the origin.
TEST(Preamble, ConfiguredCameraLookAtAndLights) {
  struct Case {
    const char* name;
    const char* config;
    Box<float> extent;
    const char* text;  // from "camera {" to the background line
  };
  // Modifiers multiply the finished coordinate, not its offset from the centre: TopRight with XMod
  // 2 gives 100 * 2 = 200. In the third case the distance is 20 / 2 * 1.8 = 18, so ZMod 0.5 puts
  // the camera at -9 and ZMod -1 puts the look-at point at +18, while the default light stays over
  // the centre at -18. A modifier of 0 counts as a value and moves a light to 0 on that axis.
  const Case cases[] = {
      {"camera at a corner: blanks after the commas",
       "PositionStart\nType: Camera\nPosition: TopLeft\nXMod: 2\nPositionEnd\n",
       {0, 0, 100, 50},
       "camera {\n\tlocation <0.00, 50.00, -90.00>\n\tsky <0,0,-1>\n\tright "
       "x*image_width/image_height\n"
       "\tlook_at <50.00,25.00,0.00>\n}\nlight_source {<50.00,25.00,-90.00> White }\n"},
      {"top right doubled in x",
       "PositionStart\nType: Camera\nPosition: TopRight\nXMod: 2\nPositionEnd\n",
       {0, 0, 100, 50},
       "camera {\n\tlocation <200.00, 50.00, -90.00>\n\tsky <0,0,-1>\n\tright "
       "x*image_width/image_height\n"
       "\tlook_at <50.00,25.00,0.00>\n}\nlight_source {<50.00,25.00,-90.00> White }\n"},
      {"modifiers scale absolute coordinates",
       "PositionStart\nType: Camera\nPosition: BottomRight\nYMod: -1\nZMod: 0.5\n"
       "PositionEnd\nPositionStart\nType: LookAt\nPosition: BottomLeft\nXMod: 0.5\n"
       "ZMod: -1\nPositionEnd\n",
       {20, 10, 40, 30},
       "camera {\n\tlocation <40.00, -10.00, -9.00>\n\tsky <0,0,-1>\n\tright "
       "x*image_width/image_height\n"
       "\tlook_at <10.00,10.00,18.00>\n}\nlight_source {<30.00,20.00,-18.00> White }\n"},
      {"centre camera keeps the plain format; lights replace the default one",
       "PositionStart\nType: Camera\nPosition: Centre\nZMod: 2\nPositionEnd\n"
       "PositionStart\nType: Light\nPosition: TopRight\nZMod: 4\nPositionEnd\n"
       "PositionStart\nType: Light\nPosition: BottomLeft\nZMod: 0\nPositionEnd\n"
       "PositionStart\nType: Light\nPosition: Centre\nXMod: 0\nPositionEnd\n",
       {0, 0, 100, 50},
       "camera {\n\tlocation <50.00,25.00,-180.00>\n\tsky <0,0,-1>\n\tright "
       "x*image_width/image_height\n"
       "\tlook_at <50.00,25.00,0.00>\n}\n"
       "light_source {<100.00,50.00,-360.00> White }\n"
       "light_source {<0.00,0.00,0.00> White }\n"
       "light_source {<0.00,25.00,-90.00> White }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    const SceneConfig config = SceneConfig::fromText(c.config, console);
    // A rejected configuration ends the whole test, not just this case, and prints the reader's
    // messages.
    ASSERT_TRUE(config.isValid()) << console.err();
    SceneSink scene;
    writePreamble(scene, c.extent, config, LayerTable(), 0.001f, false);
    const std::string& text = scene.text();
    const std::size_t start = text.find("camera {");
    // The background line follows the last light, so cutting there brings every light into the
    // comparison, in the order configured.
    const std::size_t end = text.find("background");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(start, end - start), c.text);
  }
}

// One configured number replaces the default 1.20 in all three channels; 0.375 is again a tie and
// prints as 0.38.
TEST(Preamble, ConfiguredAmbientLight) {
  CapturedConsole console;
  const SceneConfig config =
      SceneConfig::fromText("GlobalStart\nAmbient: 0.375\nGlobalEnd\n", console);
  ASSERT_TRUE(config.isValid()) << console.err();
  SceneSink scene;
  writePreamble(scene, {0, 0, 1, 1}, config, LayerTable(), 1, false);
  EXPECT_NE(scene.text().find("global_settings { ambient_light rgb <0.38,0.38,0.38> }\n"),
            std::string::npos);
}

}  // namespace
