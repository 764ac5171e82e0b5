// Tests of element assembly: what each XY record leaves in the cells of the library.
#include "gds/element_assembly.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/read_stream.h"

namespace {

// Feeds small hand-built GDS2 streams through the reader and checks what ends up in the cells. A
// test describes elements with GdsBuilder, read() wraps them in library framing and runs
// readStream() on them with the fixture's layer table and library, and the test then inspects the
// stored shapes through cell() and the counters through the returned ReadOutcome. Counting and
// storing are checked separately, because an element can be counted and still leave nothing in a
// cell. Coordinates are database units in the stream and user units in the cells, so 100 is
// expected back as 1.0. Layer names and cell names are compared by address as well as by text, so
// the table and library must outlive the checks.
class ElementAssembly : public ::testing::Test {
 protected:
  // Reads the library framing, `elements` and ENDLIB, with a unit scale of 0.01.
  ReadOutcome read(const GdsBuilder& elements) {
    // Assigning replaces the bytes of an earlier read(), but library_ is not cleared, so a second
    // call in one test would add to the same cells.
    stream_ = GdsBuilder().library(0.01, 1e-8).bytes();
    stream_.insert(stream_.end(), elements.bytes().begin(), elements.bytes().end());
    // Kept in a named variable because begin() and end() in the insert must come from the same
    // builder.
    const GdsBuilder end = GdsBuilder().endLibrary();
    stream_.insert(stream_.end(), end.bytes().begin(), end.bytes().end());
    return readStream(stream_, table_, library_);
  }
  // The index follows the order in which the stream created the cells. Call it after read(), once
  // a structure with a name has been read.
  Cell& cell(int index = 0) { return *library_.cellAt(index); }
  // The index is the position in the table, not the GDS layer number: def(4) is "label", which is
  // layer 5. It returns a reference into table_ so that the address of its name can be compared
  // with a stored layerName.
  const LayerDef& def(int index) { return table_.layers()[static_cast<std::size_t>(index)]; }

  // Each row gives name, layer number, datatype, height, thickness and whether the layer is shown.
  // Datatype -1 accepts other datatypes too, as when a boundary on layer 5 with datatype 13 finds
  // "label". Heights and thicknesses are scaled like coordinates: 200 becomes 2.0 and 50 becomes
  // 0.5.
  LayerTable table_ = tableOf({
      {"metal1", 1, -1, 200, 50, 1},
      {"well", 2, -1, 0, 30, 1},      // at the substrate surface
      {"hidden", 3, -1, 100, 10, 0},  // not shown
      {"poly", 4, 0, 10, 10, 1},      // datatype 0 only
      {"label", 5, -1, 300, 0, 1},
  });
  CellLibrary library_;
  std::vector<std::byte> stream_;
};

TEST_F(ElementAssembly, BoundaryBecomesAClosedPrismInUserUnits) {
  const ReadOutcome got = read(GdsBuilder().structure("top").boundary(
      1, 0, {{150, -200}, {300, -200}, {300, 100}, {150, 100}, {150, -200}}));
  ASSERT_EQ(cell().prisms().size(), 1u);
  const Prism& prism = cell().prisms()[0];
  EXPECT_FLOAT_EQ(prism.height, 2.0f);
  EXPECT_FLOAT_EQ(prism.thickness, 0.5f);
  // Compares pointers: the prism refers to the name held by the layer table rather than to a copy.
  EXPECT_EQ(prism.layerName, &def(0).name);
  // The record holds five points, the last already equal to the first, and the reader still
  // appends its own closing vertex, which makes six.
  ASSERT_EQ(prism.vertexCount, 6);
  EXPECT_FLOAT_EQ(prism.vertices[0].x, 1.5f);
  EXPECT_FLOAT_EQ(prism.vertices[0].y, -2.0f);
  EXPECT_FLOAT_EQ(prism.vertices[2].x, 3.0f);
  EXPECT_FLOAT_EQ(prism.vertices[2].y, 1.0f);
  // Vertex 4 is the closing point from the record and vertex 5 the one the reader added; both must
  // match vertex 0.
  for (int i : {4, 5}) {
    EXPECT_EQ(prism.vertices[i].x, prism.vertices[0].x);
    EXPECT_EQ(prism.vertices[i].y, prism.vertices[0].y);
  }
  EXPECT_EQ(got.result.counts.boundaryCount, 1);
}

TEST_F(ElementAssembly, BoundariesAreStoredWhateverTheHeightButOnlyWhenShownInACell) {
  const ReadOutcome got = read(GdsBuilder()
                                   .boundary(1, 0, rectangle(0, 0, 1, 1))  // before any cell
                                   .structure("top")
                                   .boundary(2, 0, rectangle(0, 0, 1, 1))  // height 0
                                   .boundary(3, 0, rectangle(0, 0, 1, 1))  // not shown
                                   .boundary(9, 0, rectangle(0, 0, 1, 1))  // undefined
                                   .boundary(1, 0, {}));                   // no points
  // All five are counted, including the one read before any cell existed and those whose layer is
  // hidden or undefined.
  EXPECT_EQ(got.result.counts.boundaryCount, 5);
  ASSERT_EQ(cell().prisms().size(), 2u);
  EXPECT_EQ(cell().prisms()[0].layerName, &def(1).name);
  EXPECT_FLOAT_EQ(cell().prisms()[0].height, 0);
  // The boundary without points is stored as well. Only the closing vertex remains, and with no
  // first point to copy it is (0, 0).
  const Prism& empty = cell().prisms()[1];
  ASSERT_EQ(empty.vertexCount, 1);
  EXPECT_EQ(empty.vertices[0].x, 0);
  EXPECT_EQ(empty.vertices[0].y, 0);
}

TEST_F(ElementAssembly, PathCarriesItsAttributesAndTheNextElementStartsClean) {
  GdsBuilder s = GdsBuilder().structure("top");
  s.record(RecordType::Path).int16s(RecordType::Layer, {1}).int16s(RecordType::PathType, {4});
  // The odd width shows that halving is done on integers: 1001 / 2 gives 500, hence 5.0 and not
  // 5.005.
  s.int32s(RecordType::Width, {1001}).int32s(RecordType::BgnExtn, {20});
  s.int32s(RecordType::EndExtn, {-30}).points({{0, 0}, {100, 0}, {100, 50}});
  s.record(RecordType::EndEl);
  s.path(1, 0, -40, {{0, 0}, {0, 100}});                      // negative: an absolute width
  s.path(1, 0, 1, {{0, 0}, {0, 100}});                        // halved to 0: not drawn
  s.record(RecordType::Path).int16s(RecordType::Layer, {1});  // no WIDTH: not drawn either
  s.points({{0, 0}, {5, 5}}).record(RecordType::EndEl);
  s.path(2, 0, 10, {{0, 0}, {1, 1}});  // height 0, stored
  s.path(3, 0, 10, {{0, 0}, {1, 1}});  // not shown
  const ReadOutcome got = read(s);
  EXPECT_EQ(got.result.counts.pathCount, 6);
  // Of the six paths counted, the ones stored are the first, the one with the negative width and
  // the one on layer 2.
  ASSERT_EQ(cell().paths().size(), 3u);
  const PathElement& first = cell().paths()[0];
  EXPECT_EQ(first.pathType, 4);
  EXPECT_FLOAT_EQ(first.halfWidth, 5.0f);
  EXPECT_FLOAT_EQ(first.bgnExtn, 0.2f);
  EXPECT_FLOAT_EQ(first.endExtn, -0.3f);
  EXPECT_FLOAT_EQ(first.height, 2.0f);
  // Unlike a boundary, a path gets no closing vertex, so three points stay three.
  ASSERT_EQ(first.vertexCount, 3);
  EXPECT_FLOAT_EQ(first.vertices[2].x, 1.0f);
  EXPECT_FLOAT_EQ(first.vertices[2].y, 0.5f);
  // This path sets neither type nor extensions, so a 4, 0.2 or -0.3 here would have leaked from
  // the path before it. Its width of -40 is taken as 40 and halved to 20, which is 0.2.
  const PathElement& second = cell().paths()[1];
  EXPECT_EQ(second.pathType, 0);
  EXPECT_FLOAT_EQ(second.halfWidth, 0.2f);
  EXPECT_EQ(second.bgnExtn, 0);
  EXPECT_EQ(second.endExtn, 0);
  EXPECT_EQ(cell().paths()[2].layerName, &def(1).name);
}

TEST_F(ElementAssembly, ReferencesKeepTheirPlacementAndShareOneName) {
  const ReadOutcome got =
      read(GdsBuilder()
               .structure("top")
               .sref("sub.1", {100, 200}, Placement().withStrans(0x8001).withMag(2).withAngle(90))
               .sref("sub.1", {-100, 0})
               .aref("arr", 3, 2, {0, 0}, {300, 0}, {0, 200}, Placement().withAngle(180)));
  EXPECT_EQ(got.result.counts.srefCount, 2);
  EXPECT_EQ(got.result.counts.arefCount, 1);
  ASSERT_EQ(cell().refCount(), 2);
  const CellRef& mirrored = cell().refs()[0];
  // The dot of "sub.1" is replaced by an underscore before the name is stored.
  EXPECT_EQ(*mirrored.cellName, "sub_1");
  EXPECT_FLOAT_EQ(mirrored.x, 1.0f);
  EXPECT_FLOAT_EQ(mirrored.y, 2.0f);
  // 0x8000 is the reflection bit of STRANS. The extra low bit in 0x8001 must not show up in the
  // flag, which stays 1.
  EXPECT_EQ(mirrored.reflected, 1);
  EXPECT_FLOAT_EQ(mirrored.mag, 2.0f);
  // The stream's angle is stored negated, as a rotation about y.
  EXPECT_FLOAT_EQ(mirrored.rotation.y, -90.0f);
  const CellRef& plain = cell().refs()[1];
  // Pointer comparison: both references share one interned string, and internName() hands out that
  // same address for the cleaned name.
  EXPECT_EQ(plain.cellName, mirrored.cellName);
  EXPECT_EQ(plain.cellName, library_.internName("sub_1"));
  EXPECT_EQ(plain.reflected, 0);
  EXPECT_EQ(plain.mag, 1.0f);
  EXPECT_EQ(plain.rotation.x, 0);
  EXPECT_EQ(plain.rotation.y, 0);
  EXPECT_EQ(plain.rotation.z, 0);
  ASSERT_EQ(cell().arrayCount(), 1);
  const CellArray& array = cell().arrays()[0];
  EXPECT_EQ(*array.cellName, "arr");
  EXPECT_EQ(array.columns, 3);
  EXPECT_EQ(array.rows, 2);
  // The displacement is stored whole, not divided by the number of columns: 300 gives 3.0 although
  // there are 3 columns, and likewise 200 gives 2.0 for 2 rows.
  EXPECT_FLOAT_EQ(array.colX, 3.0f);
  EXPECT_FLOAT_EQ(array.rowY, 2.0f);
  EXPECT_FLOAT_EQ(array.rotation.y, -180.0f);
}

TEST_F(ElementAssembly, AReferenceBeforeAnySnameIsCountedNotStored) {
  GdsBuilder s = GdsBuilder().structure("top");
  // No SNAME has been read so far in the stream, so there is no name to attach the reference to.
  s.record(RecordType::Sref).points({{0, 0}}).record(RecordType::EndEl);
  s.record(RecordType::Aref).int16s(RecordType::ColRow, {1, 1});
  s.points({{0, 0}, {1, 0}, {0, 1}}).record(RecordType::EndEl);
  const ReadOutcome got = read(s);
  // Skipping the nameless references must not stop the reader; it still reaches ENDLIB.
  EXPECT_EQ(got.result.end, StreamEnd::EndLib);
  EXPECT_EQ(got.result.counts.srefCount, 1);
  EXPECT_EQ(got.result.counts.arefCount, 1);
  EXPECT_EQ(cell().refCount(), 0);
  EXPECT_EQ(cell().arrayCount(), 0);
}

TEST_F(ElementAssembly, TheStructureNameStaysUntilTheNextSname) {
  GdsBuilder s;
  s.sref("early", {0, 0});  // before any cell: counted only
  s.structure("top");
  // Has no SNAME of its own, so it takes the last one read, even though that belonged to an
  // element outside any cell.
  s.record(RecordType::Sref).points({{0, 0}}).record(RecordType::EndEl);
  const ReadOutcome got = read(s);
  EXPECT_EQ(got.result.counts.srefCount, 2);
  ASSERT_EQ(cell().refCount(), 1);
  EXPECT_EQ(*cell().refs()[0].cellName, "early");
}

TEST_F(ElementAssembly, TextsStoreTheirStringOnlyWhenTheTextWasStored) {
  const ReadOutcome got =
      read(GdsBuilder()
               .structure("top")
               .label(5, {100, 200}, "first", Placement().withStrans(0x8000).withAngle(45), 6)
               .label(9, {0, 0}, "undefined")    // ignored with a notice
               .label(3, {0, 0}, "hidden")       // defined, not shown
               .label(4, {0, 0}, "datatype")     // defined for datatype 0 only
               .label(2, {300, 0}, "surface"));  // height 0: stored
  EXPECT_EQ(got.result.counts.textCount, 5);
  ASSERT_EQ(cell().texts().size(), 2u);
  const TextLabel& first = cell().texts()[0];
  // The three labels ignored after this one also carry strings. If those were written to the last
  // stored text, "first" would have been overwritten.
  EXPECT_EQ(first.text, "first");
  EXPECT_FLOAT_EQ(first.x, 1.0f);
  EXPECT_FLOAT_EQ(first.y, 2.0f);
  EXPECT_FLOAT_EQ(first.height, 3.0f);
  // Both values come from the presentation word 6, binary 0110: the low two bits give horizontal 2
  // and the next two give vertical 1.
  EXPECT_EQ(first.vJustify, 1);
  EXPECT_EQ(first.hJustify, 2);
  EXPECT_EQ(first.reflected, 1);
  EXPECT_FLOAT_EQ(first.rotation.y, -45.0f);
  EXPECT_EQ(first.layerName, &def(4).name);
  const TextLabel& surface = cell().texts()[1];
  EXPECT_EQ(surface.text, "surface");
  EXPECT_EQ(surface.reflected, 0);
  EXPECT_EQ(surface.rotation.y, 0);
  EXPECT_EQ(surface.vJustify, 0);
  // Texts are looked up with datatype -1, which the "poly" row does not match because it names
  // datatype 0.
  EXPECT_NE(got.out.find("Layer is 4, datatype -1.\n\tIgnoring this string.\n"), std::string::npos);
}

// With the texts of the layers hidden, the shapes that fall in a label layer's block stay.
TEST_F(ElementAssembly, HiddenTextsLeaveTheShapesOfTheirBlocks) {
  LayerTable hidden;
  for (const LayerDef& d : table_.layers()) {
    LayerDef copy = d;
    copy.texts = false;
    hidden.addLayer(copy);
  }
  // Must happen before read(), and def() then refers to the new rows, so the address check at the
  // end compares against the table that was really used.
  table_ = hidden;
  const ReadOutcome got = read(GdsBuilder()
                                   .structure("top")
                                   .boundary(5, 13, rectangle(0, 0, 10, 10))
                                   .label(5, {0, 0}, "gone")
                                   .label(1, {0, 0}, "gone too"));
  EXPECT_EQ(got.result.counts.textCount, 2);
  EXPECT_EQ(cell().texts().size(), 0u);
  ASSERT_EQ(cell().prisms().size(), 1u);
  EXPECT_EQ(cell().prisms()[0].layerName, &def(4).name);
}

// BOX, NODE and TEXTNODE are elements of their own: their XY records store nothing, and a
// STRING after them changes no stored text; neither does one after the element's ENDEL.
TEST_F(ElementAssembly, ElementsThatAreNotDrawnStoreNothing) {
  GdsBuilder s = GdsBuilder().structure("top");
  s.boundary(1, 0, rectangle(0, 0, 10, 10));
  s.record(RecordType::Box).int16s(RecordType::Layer, {1}).int16s(RecordType::BoxType, {0});
  s.points(rectangle(0, 0, 5, 5)).record(RecordType::EndEl);
  s.label(5, {0, 0}, "kept");
  // The element is already closed, so this string must not replace "kept".
  s.text(RecordType::String, "after ENDEL");
  s.record(RecordType::Node).int16s(RecordType::Layer, {1}).int16s(RecordType::NodeType, {0});
  s.points({{0, 0}}).text(RecordType::String, "node").record(RecordType::EndEl);
  s.record(RecordType::TextNode).int16s(RecordType::Layer, {5});
  s.points({{0, 0}}).text(RecordType::String, "textnode").record(RecordType::EndEl);
  // The last element has ended, so these points belong to nothing. A boundary left pending would
  // show up as a second prism.
  s.points(rectangle(0, 0, 1, 1));  // XY with no element header pending
  const ReadOutcome got = read(s);
  EXPECT_EQ(got.result.end, StreamEnd::EndLib);
  EXPECT_EQ(cell().prisms().size(), 1u);
  ASSERT_EQ(cell().texts().size(), 1u);
  EXPECT_EQ(cell().texts()[0].text, "kept");
  EXPECT_EQ(got.result.counts.boundaryCount, 1);
  // TEXTNODE does not count as a text, nor BOX as a boundary.
  EXPECT_EQ(got.result.counts.textCount, 1);
}

TEST_F(ElementAssembly, XyPayloadsOfAnySizeAreConsumedWhole) {
  std::vector<Xy> many;
  for (int i = 0; i < 8000; ++i) many.push_back({i, i % 7});  // 64000 bytes: over 32767
  GdsBuilder s = GdsBuilder().structure("top");
  s.boundary(1, 0, many);
  s.record(RecordType::Boundary).int16s(RecordType::Layer, {1});
  std::vector<std::byte> ragged(8 * 3 + 5);  // three points and five stray bytes
  // Coordinates are four bytes with the high byte first, so byte 3 is the low byte of the first x,
  // making it 100, or 1.0.
  ragged[3] = std::byte(100);
  s.record(RecordType::Xy, ragged).record(RecordType::EndEl);
  s.record(RecordType::Sref).text(RecordType::Sname, "sub");
  s.points({{100, 100}, {7, 7}, {8, 8}}).record(RecordType::EndEl);  // extra points unused
  // Comes out intact only if the oversized, ragged and overlong records before it were consumed to
  // their exact end.
  s.label(5, {100, 0}, "after");
  const ReadOutcome got = read(s);
  EXPECT_EQ(got.result.end, StreamEnd::EndLib);
  ASSERT_EQ(cell().prisms().size(), 2u);
  const Prism& big = cell().prisms()[0];
  // 8000 points and the closing vertex. The last real point is i = 7999, with x 79.99 and y 7999 %
  // 7 = 5, or 0.05.
  ASSERT_EQ(big.vertexCount, 8001);
  EXPECT_FLOAT_EQ(big.vertices[7999].x, 79.99f);
  EXPECT_FLOAT_EQ(big.vertices[7999].y, 0.05f);
  EXPECT_EQ(big.vertices[8000].x, 0);
  const Prism& ragged3 = cell().prisms()[1];
  // Three whole points and the closing vertex; the five stray bytes do not form a fourth point.
  ASSERT_EQ(ragged3.vertexCount, 4);
  EXPECT_FLOAT_EQ(ragged3.vertices[0].x, 1.0f);
  EXPECT_FLOAT_EQ(ragged3.vertices[3].x, 1.0f);
  ASSERT_EQ(cell().refCount(), 1);
  EXPECT_FLOAT_EQ(cell().refs()[0].x, 1.0f);
  ASSERT_EQ(cell().texts().size(), 1u);
  EXPECT_EQ(cell().texts()[0].text, "after");
}

TEST_F(ElementAssembly, StructuresCollectTheirElementsInStreamOrder) {
  GdsBuilder s;
  s.structure("a").boundary(1, 0, rectangle(0, 0, 1, 1)).endStructure();
  s.boundary(1, 0, rectangle(0, 0, 2, 2));                   // after ENDSTR: still cell a
  s.record(RecordType::BgnStr).record(RecordType::StrName);  // no name: no cell
  s.boundary(1, 0, rectangle(0, 0, 3, 3));
  s.structure("b").boundary(1, 0, rectangle(0, 0, 4, 4)).endStructure();
  s.structure("a").endStructure();  // a second cell of the same name
  const ReadOutcome got = read(s);
  // The two named "a" and the one named "b"; the structure with an empty STRNAME adds none.
  ASSERT_EQ(library_.count(), 3);
  EXPECT_EQ(cell(0).name(), "a");
  EXPECT_EQ(cell(0).prisms().size(), 3u);
  // The rectangles differ in size so that they can be told apart: 0.03 identifies the one that
  // followed the nameless structure, which went to the cell still open.
  EXPECT_FLOAT_EQ(cell(0).prisms()[2].vertices[1].x, 0.03f);
  EXPECT_EQ(cell(1).name(), "b");
  EXPECT_EQ(cell(1).prisms().size(), 1u);
  // With two cells of the same name, the lookup returns the first one.
  EXPECT_EQ(library_.findCell("a"), &cell(0));
  EXPECT_EQ(got.result.counts.boundaryCount, 4);
}

TEST_F(ElementAssembly, CountsFollowTheElementsRead) {
  GdsBuilder s = GdsBuilder().structure("top");
  for (int i = 0; i < 3; ++i) s.path(1, 0, 10, {{0, 0}, {1, 1}});
  for (int i = 0; i < 2; ++i) s.boundary(1, 0, rectangle(0, 0, 1, 1));
  s.label(5, {0, 0}, "t");
  for (int i = 0; i < 4; ++i) s.sref("x", {0, 0});
  s.aref("x", 1, 1, {0, 0}, {1, 0}, {0, 1});
  // Copies the counters, since the outcome returned by read() is a temporary that ends with this
  // statement.
  const ElementCounts counts = read(s).result.counts;
  EXPECT_EQ(counts.pathCount, 3);
  EXPECT_EQ(counts.boundaryCount, 2);
  EXPECT_EQ(counts.textCount, 1);
  EXPECT_EQ(counts.srefCount, 4);
  EXPECT_EQ(counts.arefCount, 1);
}

}  // namespace
