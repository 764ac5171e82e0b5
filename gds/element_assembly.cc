// Element assembly: XY coordinates to user units, the layer lookup, and the stored element.
#include "gds/element_assembly.h"

#include <cstdint>

namespace {

constexpr std::size_t kPointSize = 8;

struct Vertex {
  float x;
  float y;
};

// A point of an XY payload in user units: each coordinate is the database value, as a float,
// times the unit scale.
Vertex decodePoint(const std::byte* p, float unitScale) {
  return {static_cast<float>(loadInt32(p)) * unitScale,
          static_cast<float>(loadInt32(p + 4)) * unitScale};
}

// Decodes `n` points of an XY payload into `out`, in one pass.
void decodePoints(const std::byte* p, std::size_t n, float unitScale, Point* out) {
  for (std::size_t i = 0; i < n; ++i, p += kPointSize) {
    out[i] = {static_cast<float>(loadInt32(p)) * unitScale,
              static_cast<float>(loadInt32(p + 4)) * unitScale};
  }
}

// The verbose trace of a boundary's or a path's points: "(x,y) " each, then a line end.
void traceXy(ReaderState& state, const std::byte* p, std::size_t n, float unitScale) {
  if (!state.verbose) return;
  for (std::size_t i = 0; i < n; ++i, p += kPointSize) {
    const Vertex v = decodePoint(p, unitScale);
    state.console.trace("(%.3f,%.3f) ", v.x, v.y);
  }
  state.console.trace("\n");
}

void reportUndefinedLayer(ReaderState& state, const char* kindLine) {
  state.console.outf(
      "Notice: Layer found in gds2 file that is not defined in the process configuration. "
      "Layer is %d, datatype %d.\n%s",
      state.element.layer, state.element.datatype, kindLine);
}

LayerElement layerElementOf(ElementKind kind) {
  switch (kind) {
    case ElementKind::Boundary:
      return LayerElement::Boundary;
    case ElementKind::Path:
      return LayerElement::Path;
    default:
      return LayerElement::Text;  // the only other kind that is looked up
  }
}

// The definition of the element's layer, through a small cache of the table's answers (the
// table does not change while the stream is read). The observer, if any, hears of every lookup.
const LayerDef* findElementLayer(ReaderState& state) {
  const ElementState& e = state.element;
  if (state.layerObserver)
    (*state.layerObserver)(layerElementOf(e.elementKind), e.layer, e.datatype);
  const std::size_t slot =
      (static_cast<std::uint16_t>(e.layer) * 7u + static_cast<std::uint16_t>(e.datatype)) %
      state.layerCache.size();
  LayerLookup& last = state.layerCache[slot];
  if (!last.valid || last.layer != e.layer || last.datatype != e.datatype) {
    last = {true, e.layer, e.datatype, state.layers.findLayer(e.layer, e.datatype)};
  }
  return last.definition;
}

// Keeps the integer copy of a boundary or path that `cell` has just stored.
void keepGridShape(ReaderState& state, const Cell& cell, const LayerDef& def, const std::byte* p,
                   std::size_t n, bool isPath) {
  if (state.gridOwner != &cell) {
    state.gridOwner = &cell;
    state.gridCell = &state.grid->of(cell);
  }
  GridShape shape;
  shape.layerName = &def.name;
  shape.height = def.height;
  shape.thickness = def.thickness;
  shape.count = static_cast<std::uint32_t>(n);
  if (isPath) {
    const ElementState& e = state.element;
    shape.isPath = true;
    shape.pathType = e.pathType;
    shape.width = e.widthRead;
    shape.bgnExtn = e.bgnExtnRead;
    shape.endExtn = e.endExtnRead;
  }
  GridShape& added = state.gridCell->addShape(shape);
  for (std::size_t i = 0; i < n; ++i, p += kPointSize) {
    added.vertices[i] = {loadInt32(p), loadInt32(p + 4)};
  }
  added.fitBox();
}

// Keeps the exact copy of a reference or array that `cell` has just stored: `p` holds its one
// or three points.
void keepGridPlacement(ReaderState& state, const Cell& cell, const std::byte* p, bool isArray) {
  if (state.placementOwner != &cell) {
    state.placementOwner = &cell;
    state.placementCell = &state.grid->placementsOf(cell);
  }
  GridPlacement placement;
  placement.origin = {loadInt32(p), loadInt32(p + 4)};
  placement.column = placement.row = placement.origin;
  if (isArray) {
    placement.column = {loadInt32(p + kPointSize), loadInt32(p + kPointSize + 4)};
    placement.row = {loadInt32(p + 2 * kPointSize), loadInt32(p + 2 * kPointSize + 4)};
  }
  placement.mag = state.element.magRead;
  placement.angle = state.element.angleRead;
  (isArray ? state.placementCell->arrays : state.placementCell->refs).push_back(placement);
}

std::int32_t reflectedOf(const ElementState& e) {
  return (e.strans & 0x8000) != 0 ? 1 : 0;
}

}  // namespace

std::size_t minimumXyPayload(ElementKind kind) {
  switch (kind) {
    case ElementKind::Sref:
    case ElementKind::Text:
      return kPointSize;
    case ElementKind::Aref:
      return 3 * kPointSize;
    default:
      return 0;
  }
}

void readElementXY(ReaderState& state, PayloadReader& payload) {
  state.textStored = false;
  switch (state.element.elementKind) {
    case ElementKind::Boundary:
      ++state.counts.boundaryCount;
      readBoundaryXY(state, payload);
      break;
    case ElementKind::Path:
      ++state.counts.pathCount;
      readPathXY(state, payload);
      break;
    default:
      readSrefArefTextXY(state, payload);
      break;
  }
}

void readBoundaryXY(ReaderState& state, PayloadReader& payload) {
  const std::size_t n = payload.remaining() / kPointSize;
  const LayerDef* def = findElementLayer(state);
  if (!def) {
    reportUndefinedLayer(state, "\tIgnoring this boundary.\n");
    payload.skipRest();
    endElement(state.element);
    return;
  }
  const float scale = state.unitScale;
  Cell* cell = def->show != 0 ? state.currentCell : nullptr;
  const std::int32_t count = static_cast<std::int32_t>(n);
  const std::byte* p = payload.take(n * kPointSize);
  if (cell && state.grid) keepGridShape(state, *cell, *def, p, n, false);
  if (cell) {
    // The outline closes with a repeat of its first point (0, 0 for an XY without points).
    Point* out = cell->addPrism(def->height * scale, def->thickness * scale, count + 1, &def->name);
    decodePoints(p, n, scale, out);
    if (count > 0) out[count] = out[0];
  }
  traceXy(state, p, n, scale);
  payload.skipRest();
  endElement(state.element);
}

void readPathXY(ReaderState& state, PayloadReader& payload) {
  const std::size_t n = payload.remaining() / kPointSize;
  const LayerDef* def = findElementLayer(state);
  if (!def) {
    reportUndefinedLayer(state, "\tIgnoring this path.\n");
    payload.skipRest();
    endElement(state.element);
    return;
  }
  ElementState& e = state.element;
  if (e.halfWidth == 0) {
    // Too narrow for the prism form. The grid copy keeps it: a width of one database unit
    // has its edges on half units there, and the merge leaves out a width of 0 with a notice.
    if (state.grid && def->show != 0 && state.currentCell) {
      keepGridShape(state, *state.currentCell, *def, payload.take(n * kPointSize), n, true);
    }
    payload.skipRest();
    state.console.trace("\n");
    endElement(e);
    return;
  }
  const float scale = state.unitScale;
  Cell* cell = def->show != 0 ? state.currentCell : nullptr;
  const std::int32_t count = static_cast<std::int32_t>(n);
  const std::byte* p = payload.take(n * kPointSize);
  if (cell && state.grid) keepGridShape(state, *cell, *def, p, n, true);
  if (cell) {
    decodePoints(p, n, scale,
                 cell->addPath({.pathType = e.pathType,
                                .height = def->height * scale,
                                .thickness = def->thickness * scale,
                                .vertexCount = count,
                                .halfWidth = e.halfWidth,
                                .bgnExtn = e.bgnExtn,
                                .endExtn = e.endExtn,
                                .vertices = nullptr,
                                .layerName = &def->name}));
  }
  traceXy(state, p, n, scale);
  payload.skipRest();
  endElement(e);
}

void readSrefArefTextXY(ReaderState& state, PayloadReader& payload) {
  ElementState& e = state.element;
  const float scale = state.unitScale;
  Cell* cell = state.currentCell;
  switch (e.elementKind) {
    case ElementKind::Sref: {
      ++state.counts.srefCount;
      const std::byte* p = payload.take(kPointSize);
      const Vertex v = decodePoint(p, scale);
      state.console.trace("(%.3f,%.3f)\n", v.x, v.y);
      // A reference before any SNAME names no structure: counted and traced, not stored.
      if (cell && e.sname) {
        cell->addRef({.x = v.x,
                      .y = v.y,
                      .mag = e.mag,
                      .cellName = e.sname,
                      .rotation = {},
                      .reflected = reflectedOf(e)});
        if (e.angle != 0) cell->setRefRotation(0, -e.angle, 0);
        if (state.grid) keepGridPlacement(state, *cell, p, false);
      }
      break;
    }
    case ElementKind::Aref: {
      ++state.counts.arefCount;
      const std::byte* p = payload.take(3 * kPointSize);
      const Vertex origin = decodePoint(p, scale);
      const Vertex column = decodePoint(p + kPointSize, scale);
      const Vertex row = decodePoint(p + 2 * kPointSize, scale);
      state.console.trace("(%.3f,%.3f) (%.3f,%.3f) (%.3f,%.3f)\n", origin.x, origin.y, column.x,
                          column.y, row.x, row.y);
      if (cell && e.sname) {
        cell->addArray({.x = origin.x,
                        .y = origin.y,
                        .colX = column.x,
                        .colY = column.y,
                        .rowX = row.x,
                        .rowY = row.y,
                        .mag = e.mag,
                        .columns = e.columns,
                        .rows = e.rows,
                        .cellName = e.sname,
                        .rotation = {},
                        .reflected = reflectedOf(e)});
        if (e.angle != 0) cell->setArrayRotation(0, -e.angle, 0);
        if (state.grid) keepGridPlacement(state, *cell, p, true);
      }
      break;
    }
    case ElementKind::Text: {
      ++state.counts.textCount;
      const LayerDef* def = findElementLayer(state);
      if (!def) {
        reportUndefinedLayer(state, "\tIgnoring this string.\n");
        break;
      }
      const Vertex v = decodePoint(payload.take(kPointSize), scale);
      state.console.trace("(%.3f,%.3f)\n", v.x, v.y);
      if (def->show != 0 && def->texts && cell) {
        cell->addText({.x = v.x,
                       .y = v.y,
                       .height = def->height * scale,
                       .mag = e.mag,
                       .vJustify = (e.presentation >> 2) & 3,
                       .hJustify = e.presentation & 3,
                       .layerName = &def->name,
                       .text = std::nullopt,
                       .rotation = {},
                       .reflected = reflectedOf(e)});
        if (e.angle != 0) cell->setTextRotation(0, -e.angle, 0);
        state.textStored = true;
      }
      break;
    }
    default:
      break;
  }
  payload.skipRest();
  endElement(e);
}

void endElement(ElementState& e) {
  e.halfWidth = 0;
  e.pathType = 0;
  e.angle = 0;
  e.datatype = -1;
  e.mag = 1.0f;
  e.bgnExtn = 0;
  e.endExtn = 0;
  e.presentation = 0;
  e.strans = 0;
  e.widthRead = 0;
  e.bgnExtnRead = 0;
  e.endExtnRead = 0;
  e.magRead = 1;
  e.angleRead = 0;
}
