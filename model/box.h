// An axis-aligned rectangle and its few operations, for every box of the program.
#pragma once

#include <algorithm>
#include <optional>

// From (xmin, ymin) to (xmax, ymax). The coordinate type keeps the precision the box is
// made in: float for the default form's extents (user units, summed as the scene's floats
// are, so that they print the same digits), double for boxes in user units, micrometres or
// database units that are worked out in double precision, and 64-bit integers for boxes on
// the database grid or Clipper's scaled grid. Each declaration names its unit.
template <class T>
struct Box {
  T xmin{};
  T ymin{};
  T xmax{};
  T ymax{};

  // The box of one point.
  static Box at(T x, T y) { return {x, y, x, y}; }

  T width() const { return xmax - xmin; }
  T height() const { return ymax - ymin; }
  // Whether (x, y) lies inside or on the edge.
  bool contains(T x, T y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
  // Whether `other` lies wholly inside or on the edge.
  bool contains(const Box& other) const {
    return other.xmin >= xmin && other.xmax <= xmax && other.ymin >= ymin && other.ymax <= ymax;
  }
  // Widened to hold (x, y).
  void widen(T x, T y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
  }
  void widen(const Box& other) {
    xmin = std::min(xmin, other.xmin);
    ymin = std::min(ymin, other.ymin);
    xmax = std::max(xmax, other.xmax);
    ymax = std::max(ymax, other.ymax);
  }
  bool operator==(const Box&) const = default;
};

// Widens `box` to hold (x, y); a box of that point when there is none yet.
template <class T>
void widen(std::optional<Box<T>>& box, T x, T y) {
  if (box) {
    box->widen(x, y);
  } else {
    box = Box<T>::at(x, y);
  }
}
