// Writes the bundled example layout: an inverter cell placed by a small top cell.
//
// The inverter looks like a standard cell of the sky130 process (layer numbers, a 1 nm
// database unit, a 2.72 um cell height) without being one: wells, diffusion, a poly gate,
// contacts, local interconnect, two metals with paths of several types, and labels. The top
// cell places it plain, turned, mirrored and as an array, and routes over it.
#include <cstdio>
#include <fstream>
#include <vector>

#include "gds/gds_builder.h"

namespace {

// sky130 layer/datatype pairs, as in examples/process/sky130.txt.
constexpr int kNwell = 64, kDiff = 65, kPoly = 66, kLi1 = 67, kMet1 = 68, kMet2 = 69;
constexpr int kDrawing = 20, kContact = 44, kLabel = 5;

void rect(GdsBuilder& gds, int layer, int datatype, int x0, int y0, int x1, int y1) {
  gds.boundary(layer, datatype, rectangle(x0, y0, x1, y1));
}

// A square cut of `size` centred on x, y.
void cut(GdsBuilder& gds, int layer, int x, int y, int size = 170) {
  rect(gds, layer, kContact, x - size / 2, y - size / 2, x + size / 2, y + size / 2);
}

// A path with explicit end extensions (path type 4).
void extendedPath(GdsBuilder& gds, int layer, int width, int begin, int end,
                  const std::vector<Xy>& xy) {
  gds.record(RecordType::Path);
  gds.int16s(RecordType::Layer, {layer});
  gds.int16s(RecordType::Datatype, {kDrawing});
  gds.int16s(RecordType::PathType, {4});
  gds.int32s(RecordType::Width, {width});
  gds.int32s(RecordType::BgnExtn, {begin});
  gds.int32s(RecordType::EndExtn, {end});
  gds.points(xy);
  gds.record(RecordType::EndEl);
}

void inverter(GdsBuilder& gds) {
  gds.structure("example_inv");
  rect(gds, kNwell, kDrawing, -190, 1305, 1570, 2910);
  rect(gds, kDiff, kDrawing, 200, 235, 1180, 1000);   // n diffusion
  rect(gds, kDiff, kDrawing, 200, 1570, 1180, 2400);  // p diffusion
  rect(gds, kDiff, kContact, 500, 2550, 880, 2800);   // n tap under VPWR
  rect(gds, kPoly, kDrawing, 600, 100, 780, 2560);    // the gate
  rect(gds, kPoly, kDrawing, 250, 1120, 780, 1380);   // its contact pad
  cut(gds, kPoly, 385, 1250);                         // licon on the poly pad
  for (int x : {385, 995}) {
    cut(gds, kPoly, x, 500);   // licon on n diffusion
    cut(gds, kPoly, x, 1900);  // licon on p diffusion
  }
  // Local interconnect: input pad, output strap, source straps to the rails.
  rect(gds, kLi1, kDrawing, 250, 1080, 520, 1420);
  rect(gds, kLi1, kDrawing, 880, 350, 1130, 2150);
  rect(gds, kLi1, kDrawing, 270, 0, 500, 650);
  rect(gds, kLi1, kDrawing, 270, 1750, 500, 2720);
  for (int x : {230, 690, 1150}) {
    cut(gds, kLi1, x, 0);     // mcon to VGND
    cut(gds, kLi1, x, 2720);  // mcon to VPWR
  }
  // met1 rails.
  rect(gds, kMet1, kDrawing, 0, -240, 1380, 240);
  rect(gds, kMet1, kDrawing, 0, 2480, 1380, 2960);
  // A met1 output strap drawn as a path with square ends (type 2), and a via up to met2.
  gds.path(kMet1, kDrawing, 260, {{1005, 600}, {1005, 1900}}, 2);
  cut(gds, kMet1, 1005, 1250, 150);
  gds.label(kLi1, {385, 1250}, "A", Placement().withMag(0.4), 5);
  gds.label(kLi1, {1005, 1250}, "Y", Placement().withMag(0.4), 5);
  gds.label(kMet1, {690, 0}, "VGND", Placement().withMag(0.3), 5);
  gds.label(kMet1, {690, 2720}, "VPWR", Placement().withMag(0.3), 5);
  gds.endStructure();
}

void top(GdsBuilder& gds) {
  gds.structure("example_top");
  gds.sref("example_inv", {0, 0});
  gds.sref("example_inv", {4300, 0}, Placement().withAngle(90));          // turned a quarter
  gds.sref("example_inv", {1500, 7400}, Placement().withStrans(0x8000));  // mirrored in y
  // Four columns and two rows, 1.6 um and 3.4 um apart.
  gds.aref("example_inv", 4, 2, {6000, 0}, {6000 + 4 * 1600, 0}, {6000, 2 * 3400});
  // Routing: met2 with round ends (type 1) and flush ends (type 0), met1 with extensions.
  gds.path(kMet2, kDrawing, 300, {{1005, 1250}, {1005, 4200}, {8405, 4200}, {8405, 1250}}, 1);
  gds.path(kMet2, kDrawing, 200, {{-500, 6500}, {12800, 6500}}, 0);
  extendedPath(gds, kMet1, 200, 300, 600, {{-500, 3300}, {2500, 3300}, {2500, 5000}});
  gds.label(kMet2, {4700, 4200}, "net_y", Placement().withMag(0.5), 5);
  gds.endStructure();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output.gds\n", argv[0]);
    return 1;
  }
  GdsBuilder gds;
  gds.library(0.001, 1e-9);
  top(gds);  // the first structure of the stream is the top cell
  inverter(gds);
  gds.endLibrary();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(gds.bytes().data()),
            static_cast<std::streamsize>(gds.size()));
  return out ? 0 : 1;
}
