// Appending and amending the elements of a cell.
#include "model/cell.h"

#include <algorithm>

#include "model/cell_library.h"

Point* Cell::addPrism(float height, float thickness, std::int32_t vertexCount,
                      const std::string* layerName) {
  Prism prism;
  prism.height = height;
  prism.thickness = thickness;
  prism.vertexCount = vertexCount > 0 ? vertexCount : 0;
  prism.vertices = vertexPool_.allocate(static_cast<std::size_t>(prism.vertexCount));
  std::fill_n(prism.vertices, prism.vertexCount, Point{});
  prism.layerName = layerName;
  prisms_.push_back(prism);
  return prism.vertices;
}

void Cell::setPrismVertex(std::int32_t index, float x, float y) {
  if (prisms_.empty()) return;
  Prism& prism = prisms_.back();
  if (index < 0 || index >= prism.vertexCount) return;
  prism.vertices[index] = {x, y};
}

Point* Cell::addPath(std::int32_t pathType, float height, float thickness, std::int32_t vertexCount,
                     float halfWidth, float bgnExtn, float endExtn, const std::string* layerName) {
  PathElement path;
  path.pathType = pathType;
  path.height = height;
  path.thickness = thickness;
  path.vertexCount = vertexCount > 0 ? vertexCount : 0;
  path.halfWidth = halfWidth;
  path.bgnExtn = bgnExtn;
  path.endExtn = endExtn;
  path.vertices = vertexPool_.allocate(static_cast<std::size_t>(path.vertexCount));
  std::fill_n(path.vertices, path.vertexCount, Point{});
  path.layerName = layerName;
  paths_.push_back(path);
  return path.vertices;
}

void Cell::setPathVertex(std::int32_t index, float x, float y) {
  if (paths_.empty()) return;
  PathElement& path = paths_.back();
  if (index < 0 || index >= path.vertexCount) return;
  path.vertices[index] = {x, y};
}

void Cell::addRef(const std::string* cellName, float x, float y, std::int32_t reflected,
                  float mag) {
  CellRef ref;
  ref.x = x;
  ref.y = y;
  ref.mag = mag;
  ref.cellName = cellName;
  ref.reflected = reflected;
  refs_.push_back(ref);
}

void Cell::setRefRotation(float x, float y, float z) {
  if (!refs_.empty()) refs_.back().rotation = {x, y, z};
}

void Cell::addArray(const std::string* cellName, float x, float y, float colX, float colY,
                    float rowX, float rowY, std::int32_t columns, std::int32_t rows,
                    std::int32_t reflected, float mag) {
  CellArray array;
  array.x = x;
  array.y = y;
  array.colX = colX;
  array.colY = colY;
  array.rowX = rowX;
  array.rowY = rowY;
  array.mag = mag;
  array.columns = columns;
  array.rows = rows;
  array.cellName = cellName;
  array.reflected = reflected;
  arrays_.push_back(array);
}

void Cell::setArrayRotation(float x, float y, float z) {
  if (!arrays_.empty()) arrays_.back().rotation = {x, y, z};
}

void Cell::addText(float x, float y, float height, std::int32_t reflected, float mag,
                   std::int32_t vJustify, std::int32_t hJustify, const std::string* layerName) {
  TextLabel text;
  text.x = x;
  text.y = y;
  text.height = height;
  text.mag = mag;
  text.vJustify = vJustify;
  text.hJustify = hJustify;
  text.layerName = layerName;
  text.reflected = reflected;
  texts_.push_back(std::move(text));
}

void Cell::setTextString(std::string_view text) {
  if (!texts_.empty()) texts_.back().text.emplace(text);
}

void Cell::setTextRotation(float x, float y, float z) {
  if (!texts_.empty()) texts_.back().rotation = {x, y, z};
}

const std::string* Cell::refName(std::int32_t n) const {
  if (n < 0 || n >= refCount()) return nullptr;
  return refs_[static_cast<std::size_t>(n)].cellName;
}

const std::string* Cell::arrayName(std::int32_t n) const {
  if (n < 0 || n >= arrayCount()) return nullptr;
  return arrays_[static_cast<std::size_t>(n)].cellName;
}

const Extent& Cell::extent(CellLibrary& library) {
  library.computeExtent(*this);
  return extent_;
}
