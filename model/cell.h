// A GDS2 structure held in memory: its name and its five lists of elements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/chunked_list.h"
#include "model/vertex_pool.h"

// Rotation about x, y and z in degrees; only the middle one is ever set (the negated ANGLE).
struct Rotation {
  float x = 0;
  float y = 0;
  float z = 0;
};

// Layer names and referenced structure names are not copied into every element: an element
// points at one shared copy (the layer definition's name, or the name interned by the
// CellLibrary), which outlives the cell.

// A BOUNDARY element: a closed outline on one layer (drawn as a prism in the default scene).
struct Prism {
  float height = 0;
  float thickness = 0;
  std::int32_t vertexCount = 0;
  Point* vertices = nullptr;
  const std::string* layerName = nullptr;
  std::span<const Point> outline() const {
    return {vertices, static_cast<std::size_t>(vertexCount)};
  }
};

// A PATH element.
struct PathElement {
  std::int32_t pathType = 0;
  float height = 0;
  float thickness = 0;
  std::int32_t vertexCount = 0;
  float halfWidth = 0;
  float bgnExtn = 0;
  float endExtn = 0;
  Point* vertices = nullptr;
  const std::string* layerName = nullptr;
  std::span<const Point> centreLine() const {
    return {vertices, static_cast<std::size_t>(vertexCount)};
  }
};

// An SREF element.
struct CellRef {
  float x = 0;
  float y = 0;
  float mag = 1;
  const std::string* cellName = nullptr;
  Rotation rotation;
  std::int32_t reflected = 0;
};

// An AREF element.
struct CellArray {
  float x = 0;
  float y = 0;
  float colX = 0;
  float colY = 0;
  float rowX = 0;
  float rowY = 0;
  float mag = 1;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  const std::string* cellName = nullptr;
  Rotation rotation;
  std::int32_t reflected = 0;
};

// A TEXT element.
struct TextLabel {
  float x = 0;
  float y = 0;
  float height = 0;
  float mag = 1;
  std::int32_t vJustify = 0;
  std::int32_t hJustify = 0;
  const std::string* layerName = nullptr;
  std::optional<std::string> text;
  Rotation rotation;
  std::int32_t reflected = 0;
};

class Cell {
 public:
  explicit Cell(std::string name) : name_(std::move(name)) {}
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  const std::string& name() const { return name_; }

  // Appends a prism whose `vertexCount` vertices are 0, 0 until set; returns them, to be
  // filled in place (or through setPrismVertex).
  Point* addPrism(float height, float thickness, std::int32_t vertexCount,
                  const std::string* layerName);
  void setPrismVertex(std::int32_t index, float x, float y);
  // Appends `path` with `path.vertexCount` vertices that are 0, 0 until set (its `vertices`
  // are the cell's own); returns them like addPrism.
  Point* addPath(const PathElement& path);
  void setPathVertex(std::int32_t index, float x, float y);
  // Append the element as given; the rotation is set afterwards by the matching setter.
  void addRef(const CellRef& ref);
  void setRefRotation(float x, float y, float z);
  void addArray(const CellArray& array);
  void setArrayRotation(float x, float y, float z);
  void addText(TextLabel text);
  void setTextString(std::string_view text);
  void setTextRotation(float x, float y, float z);

  bool hasReferences() const { return !refs_.empty() || !arrays_.empty(); }
  std::int32_t refCount() const { return static_cast<std::int32_t>(refs_.size()); }
  std::int32_t arrayCount() const { return static_cast<std::int32_t>(arrays_.size()); }
  // Name of the n-th reference (array), counted from 0; nullptr outside the list.
  const std::string* refName(std::int32_t n) const;
  const std::string* arrayName(std::int32_t n) const;

  const ChunkedList<TextLabel>& texts() const { return texts_; }
  const ChunkedList<CellRef>& refs() const { return refs_; }
  const ChunkedList<CellArray>& arrays() const { return arrays_; }
  const ChunkedList<Prism>& prisms() const { return prisms_; }
  const ChunkedList<PathElement>& paths() const { return paths_; }

 private:
  ChunkedList<TextLabel> texts_;
  ChunkedList<CellRef> refs_;
  ChunkedList<CellArray> arrays_;
  ChunkedList<Prism> prisms_;
  ChunkedList<PathElement> paths_;
  VertexPool vertexPool_;
  std::string name_;
};
