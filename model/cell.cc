// Appending and amending the elements of a cell.
#include "model/cell.h"

#include <algorithm>

// Fills a cell element by element. An add method appends to its list, and the setters that follow
// amend the last element of that list, so they must run before the next element of the same kind
// is added; on an empty list they do nothing. Vertices live in the cell's pool, and the element
// holds just a pointer to them and their count.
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
  // An index outside the outline is ignored, so surplus vertices cannot write into another
  // element's part of the pool.
  if (index < 0 || index >= prism.vertexCount) return;
  prism.vertices[index] = {x, y};
}

Point* Cell::addPath(const PathElement& path) {
  // The copy still carries the caller's vertex pointer and raw count; both are replaced here, in
  // the stored element, which never moves. A negative count becomes 0.
  PathElement& added = paths_.push_back(path);
  added.vertexCount = path.vertexCount > 0 ? path.vertexCount : 0;
  added.vertices = vertexPool_.allocate(static_cast<std::size_t>(added.vertexCount));
  // The pool hands out unset memory, so the zeros have to be written here.
  std::fill_n(added.vertices, added.vertexCount, Point{});
  return added.vertices;
}

void Cell::setPathVertex(std::int32_t index, float x, float y) {
  if (paths_.empty()) return;
  PathElement& path = paths_.back();
  if (index < 0 || index >= path.vertexCount) return;
  path.vertices[index] = {x, y};
}

void Cell::addRef(const CellRef& ref) {
  refs_.push_back(ref);
}

void Cell::setRefRotation(float x, float y, float z) {
  if (!refs_.empty()) refs_.back().rotation = {x, y, z};
}

void Cell::addArray(const CellArray& array) {
  arrays_.push_back(array);
}

void Cell::setArrayRotation(float x, float y, float z) {
  if (!arrays_.empty()) arrays_.back().rotation = {x, y, z};
}

void Cell::addText(TextLabel text) {
  texts_.push_back(std::move(text));
}

void Cell::setTextString(std::string_view text) {
  // Sets the optional even for an empty string, which stays distinct from a label that was given
  // no text.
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
