// Golden texts of the structure declaration and of its prism, reference and text writers.
#include "scene/declaration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The space becomes an underscore, so the expected texts name the texture tMetal_1: a "t" followed
// by the cleaned layer name.
const std::string kMetal = "Metal 1";  // not an identifier part: sanitised in every use
const std::string kPoly = "poly";

// Returns what writePrism gives for one prism with this outline, or an empty string if the writer
// leaves it out. The outline is passed as stored, so a closed one must repeat its first point at
// the end.
std::string prismText(const std::vector<Point>& outline, float height = 0.1f,
                      float thickness = 0.05f) {
  Cell cell("C");
  // The vertex count is fixed here, before the loop fills the vertices by index. The setters name
  // no prism: they act on the one added last, so this call has to come first.
  cell.addPrism(height, thickness, static_cast<std::int32_t>(outline.size()), &kMetal);
  for (std::size_t i = 0; i < outline.size(); ++i) {
    cell.setPrismVertex(static_cast<std::int32_t>(i), outline[i].x, outline[i].y);
  }
  SceneSink scene;
  writePrism(scene, cell.prisms().back());
  return scene.text();
}

TEST(Declaration, PrismLine) {
  // The first two numbers are the bottom and the top, 0.1 and 0.1 + 0.05 = 0.15. The count of 5
  // includes the repeated closing point.
  EXPECT_EQ(prismText({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
            "prism{0.10,0.15,5,<0.00,0.00>,<10.00,0.00>,<10.00,10.00>,<0.00,10.00>,<0.00,0.00> "
            "rotate<-90,0,0> texture{tMetal_1}}\n");
  // Pins the rounding to two decimals. As floats, 1.005 and 2.675 lie just below the decimal value
  // and give 1.00 and 2.67; 0 + 0.125 is an exact tie and goes to the even digit, 0.12.
  EXPECT_EQ(prismText({{-1.005f, 2.675f}, {3, 0}, {0, 3}, {-1.005f, 2.675f}}, 0, 0.125f),
            "prism{0.00,0.12,4,<-1.00,2.67>,<3.00,0.00>,<0.00,3.00>,<-1.00,2.67> "
            "rotate<-90,0,0> texture{tMetal_1}}\n");
}

TEST(Declaration, PrismOfFewerThanThreePointsIsLeftOut) {
  // Three stored vertices, but the last one closes the outline, so there are just two distinct
  // points. The smallest outline written is a triangle stored as four vertices.
  EXPECT_EQ(prismText({{0, 0}, {10, 0}, {0, 0}}), "");
  EXPECT_EQ(prismText({{0, 0}, {0, 0}}), "");
  EXPECT_EQ(prismText({}), "");
}

// The optional parts keep a fixed order: magnification, mirroring, translation, rotation. POV-Ray
// applies them in that order, so the rotation must turn about the translated point, which is why
// the point is written a second time.
TEST(Declaration, ReferenceForms) {
  const std::string name = "A";
  struct Case {
    const char* name;
    float mag;
    std::int32_t reflected;
    float rotation;  // as stored: the negated angle
    const char* text;
  };
  // A magnification of 1.001 prints as 1.00 but still gets its scale clause: the writer decides by
  // the stored value, not by the rounded text.
  const Case cases[] = {
      {"plain", 1, 0, 0, "object{str_A translate <100.00,-50.50,0> }\n"},
      {"mag not quite 1", 1.001f, 0, 0,
       "object{str_A scale <1.00,1.00,1> translate <100.00,-50.50,0> }\n"},
      {"mirrored", 1, 1, 0, "object{str_A scale <1,-1,1> translate <100.00,-50.50,0> }\n"},
      {"angle 90", 1, 0, -90,
       "object{str_A translate <100.00,-50.50,0> "
       "Rotate_Around_Trans(<0,0,90.00>,<100.00,-50.50,0>)}\n"},
      {"all of them", 2.5f, 1, 45,
       "object{str_A scale <2.50,2.50,1> scale <1,-1,1> translate <100.00,-50.50,0> "
       "Rotate_Around_Trans(<0,0,-45.00>,<100.00,-50.50,0>)}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell cell("C");
    cell.addRef({.x = 100, .y = -50.5f, .mag = c.mag, .cellName = &name, .reflected = c.reflected});
    // The angle is the middle argument and comes out negated about z: a stored -90 is written as
    // <0,0,90.00>.
    if (c.rotation != 0) cell.setRefRotation(0, c.rotation, 0);
    SceneSink scene;
    writeReference(scene, cell.refs().back());
    EXPECT_EQ(scene.text(), c.text);
  }
}

TEST(Declaration, TextForms) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: the label never received one
    // Moves the label back by a share of its character count: 0 takes half a unit per character
    // (four give -2.00), 1 takes a quarter (six give -1.50), 2 and the out-of-range 3 take
    // nothing.
    std::int32_t hJustify;
    // 1 shifts by -0.50 and 2 by -1.00, whatever the length; 0 and 3 do not shift. The shift
    // clause is dropped when neither direction moves.
    std::int32_t vJustify;
    // A turned label has its two shifts swapped, at 30 degrees as well as at 90. The shift is
    // written after the rotation and so runs along the scene's axes: the part that depends on the
    // length goes to y.
    float rotation;
    float mag;
    std::int32_t reflected;
    // Written negated as z, so 0.5 gives -0.50 and a height of 0 prints as -0.00; the sign is part
    // of the golden text.
    float height;
    bool font;
    const char* written;
  };
  // In the label, quotes and backslashes each get a backslash in front. The empty label that is
  // turned shows a -0.00 shift: zero characters times a negative factor keeps the sign.
  const Case cases[] = {
      {"four characters, left and bottom", "abcd", 0, 2, 0, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"abcd\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> "
       "translate <-2.00,-1.00,0> }\n"},
      {"turned: the shift is swapped", "abcd", 0, 2, -90, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"abcd\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> "
       "Rotate_Around_Trans(<0,0,90.00>,<1.00,2.00,-0.50>)translate <-1.00,-2.00,0> }\n"},
      {"empty label without shift", "", 0, 0, 0, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> }\n"},
      {"quarter and middle", "abcdef", 1, 1, 0, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"abcdef\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> "
       "translate <-1.50,-0.50,0> }\n"},
      {"right and top", "abc", 2, 0, 0, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"abc\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> }\n"},
      {"other values", "abc", 3, 3, 0, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"abc\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> }\n"},
      {"no vertical shift, empty, turned", "", 0, 1, 30, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"\" 0.2, 0 texture{tpoly}translate <1.00,2.00,-0.50> "
       "Rotate_Around_Trans(<0,0,-30.00>,<1.00,2.00,-0.50>)translate <-0.50,-0.00,0> }\n"},
      {"quotes and backslashes escaped", "a\"b\\c\\\"", 2, 0, 0, 1, 0, 0.5f, false,
       "text{ttf \"crystal.ttf\" \"a\\\"b\\\\c\\\\\\\"\" 0.2, 0 texture{tpoly}"
       "translate <1.00,2.00,-0.50> }\n"},
      {"magnified and mirrored on the substrate", "ab", 2, 0, 0, 3, 1, 0, false,
       "text{ttf \"crystal.ttf\" \"ab\" 0.2, 0 texture{tpoly}scale <3.00,3.00,1> "
       "scale <1,-1,1> translate <1.00,2.00,-0.00> }\n"},
      {"configured font", "ab", 2, 0, 0, 1, 0, 0.5f, true,
       "text{ttf \"fonts/My \\Font.ttf\" \"ab\" 0.2, 0 texture{tpoly}"
       "translate <1.00,2.00,-0.50> }\n"},
      {"no string", nullptr, 0, 0, 0, 1, 0, 0.5f, false, ""},
  };
  const std::optional<std::string> font = "fonts/My \\Font.ttf";  // written unchanged
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cell cell("C");
    cell.addText({.x = 1,
                  .y = 2,
                  .height = c.height,
                  .mag = c.mag,
                  .vJustify = c.vJustify,
                  .hJustify = c.hJustify,
                  .layerName = &kPoly,
                  .reflected = c.reflected});
    // Skipped for nullptr, because a label without a string writes nothing at all, while an empty
    // string still writes a text object.
    if (c.text) cell.setTextString(c.text);
    if (c.rotation != 0) cell.setTextRotation(0, c.rotation, 0);
    SceneSink scene;
    writeText(scene, cell.texts().back(), c.font ? font : std::nullopt);
    EXPECT_EQ(scene.text(), c.written);
  }
}

TEST(Declaration, EmptyCellAndWrittenOnce) {
  CellLibrary library;
  Cell& cell = library.addCell("E");
  SceneSink scene;
  // Shared by both calls: the first records the cell here, and the second finds it and adds
  // nothing, so the final text holds a single union.
  WrittenCells declared;
  writeDeclaration(cell, scene, library, declared, std::nullopt);
  EXPECT_TRUE(declared.contains(&cell));
  writeDeclaration(cell, scene, library, declared, std::nullopt);
  EXPECT_EQ(scene.text(), "#declare str_E = union {\n}\n");
}

// Prisms, paths, references, texts, arrays: each kind in stream order, whatever the order in
// which the elements were read. Placements name only declared structures.
TEST(Declaration, ElementOrderAndPlacementsOfDeclaredCellsOnly) {
  CellLibrary library;
  Cell& leaf = library.addCell("Leaf");
  Cell& pending = library.addCell("Pending");  // exists, not declared yet
  Cell& cell = library.addCell("C");
  const std::string* leafName = library.internName("Leaf");
  const std::string* pendingName = library.internName("Pending");
  // Interning a name creates no cell, so this one stays without a structure in the library.
  const std::string* missingName = library.internName("Missing");
  // A cell cannot place itself: str_C does not exist for POV-Ray until its union is closed, so
  // this reference is left out too.
  const std::string* selfName = library.internName("C");

  // Added first but written after the prism, the path and the references.
  cell.addText({.height = 0.5f, .hJustify = 2, .layerName = &kPoly});
  cell.setTextString("t1");
  // The steps are the extents divided by the counts: dx = 20 / 2 = 10 and dy = 10 / 1 = 10.
  cell.addArray({.colX = 20, .rowY = 10, .columns = 2, .rows = 1, .cellName = leafName});
  cell.addRef({.x = 1, .y = 1, .cellName = leafName});
  cell.addRef({.x = 2, .y = 2, .cellName = missingName});
  cell.addRef({.x = 3, .y = 3, .cellName = pendingName});
  cell.addRef({.x = 4, .y = 4, .cellName = selfName});
  // Left out together with its #declare lines, so the expected text has one set of loops.
  cell.addArray({.colX = 20, .rowY = 10, .columns = 2, .rows = 1, .cellName = missingName});
  cell.addPath({.height = 0.1f,
                .thickness = 0.05f,
                .vertexCount = 1,
                .halfWidth = 0.5f,
                .layerName = &kMetal});  // one vertex: left out
  cell.addPath({.height = 0.1f,
                .thickness = 0.05f,
                .vertexCount = 2,
                .halfWidth = 0.5f,
                .layerName = &kMetal});
  // Vertex 0 is never set and stays at the origin. The path runs from x = 0 to 10, half a unit to
  // either side, with z from -0.15 to -0.10.
  cell.setPathVertex(1, 10, 0);
  // Vertices 0 and 3 keep their initial (0, 0), which closes the triangle.
  cell.addPrism(0.1f, 0.05f, 4, &kMetal);
  cell.setPrismVertex(1, 1, 0);
  cell.setPrismVertex(2, 0, 1);
  // Added after the path and the prism, yet written right behind the first reference to Leaf,
  // since the three between them are dropped.
  cell.addRef({.x = 5, .y = 5, .cellName = leafName});

  SceneSink scene;
  WrittenCells declared;
  // Leaf has to be declared first; otherwise its placements in C would be dropped like those of
  // Pending.
  writeDeclaration(leaf, scene, library, declared, std::nullopt);
  writeDeclaration(cell, scene, library, declared, std::nullopt);
  // Writing C does not declare the cells it refers to; that order is up to the caller.
  EXPECT_FALSE(declared.contains(&pending));
  EXPECT_EQ(scene.text(),
            "#declare str_Leaf = union {\n}\n"
            "#declare str_C = union {\n"
            "prism{0.10,0.15,4,<0.00,0.00>,<1.00,0.00>,<0.00,1.00>,<0.00,0.00> "
            "rotate<-90,0,0> texture{tMetal_1}}\n"
            "mesh2 { vertex_vectors { 8,<0.00,-0.50,-0.15>,<-0.00,0.50,-0.15>,"
            "<0.00,-0.50,-0.10>,<-0.00,0.50,-0.10>,<10.00,-0.50,-0.15>,<10.00,0.50,-0.15>,"
            "<10.00,-0.50,-0.10>,<10.00,0.50,-0.10>} face_indices { 12,<0,1,2>,<1,2,3>,<4,5,6>,"
            "<5,6,7>,<0,1,5>,<0,4,5>,<2,3,6>,<3,6,7>,<1,3,7>,<1,5,7>,<0,2,4>,<2,4,6>} "
            "texture{tMetal_1}}\n"
            "object{str_Leaf translate <1.00,1.00,0> }\n"
            "object{str_Leaf translate <5.00,5.00,0> }\n"
            "text{ttf \"crystal.ttf\" \"t1\" 0.2, 0 texture{tpoly}translate <0.00,0.00,-0.50> }\n"
            "#declare dx = 10.00;\n"
            "#declare dy = 10.00;\n"
            "#declare colcount = 0;\n"
            "#declare cols = 2;\n"
            "#declare rows = 1;\n"
            "#while (colcount < cols)\n"
            "\t#declare rowcount = 0;\t#while (rowcount < rows)\n"
            "\t\tobject{str_Leaf translate <0.00+dx*colcount,0.00+dy*rowcount,0>}\n"
            "\t\t#declare rowcount = rowcount + 1;\n"
            "\t#end\n"
            "\t#declare colcount = colcount + 1;\n"
            "#end\n"
            "}\n");
}

}  // namespace
