// Choosing the labels of a picture: placed through the hierarchy, measured in pixels, kept
// from the largest down where they do not overlap.
#include "scene/label_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "model/bottom_up.h"
#include "model/placement_transform.h"
#include "scene/array_loop.h"

namespace {

// A reference's, array's or label's placement of its structure at (x, y), as the scene makes it.
Affine placingOf(double x, double y, float mag, std::int32_t reflected, float rotation) {
  return affineOf(exactQuarterTransformOf(mag, reflected, turnDegrees(rotation)), x, y);
}

// What a structure holds of labels, its placements' included: how many, the largest
// magnification, and the box of their anchors in its coordinates.
struct Summary {
  std::uint64_t count = 0;
  double largest = 0;
  std::optional<Box<double>> anchors;
};

std::uint64_t saturated(std::uint64_t a, std::uint64_t b, std::uint64_t times = 1) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  if (times != 0 && b > kMost / times) return kMost;
  b *= times;
  return a > kMost - b ? kMost : a + b;
}

void widenPlaced(std::optional<Box<double>>& box, const Box<double>& child, const Affine& p) {
  for (const double x : {child.xmin, child.xmax}) {
    for (const double y : {child.ymin, child.ymax}) {
      const auto [qx, qy] = p.apply(x, y);
      widen(box, qx, qy);
    }
  }
}

struct Candidate {
  TextLabel label;  // in the top's coordinates
  double size = 0;  // pixels of one em
  Box<double> box;  // in the picture
  std::uint64_t order = 0;
};

}  // namespace

ReadableLabels chooseReadableLabels(const Cell& top, const CellLibrary& library,
                                    const LabelStrings& strings,
                                    const PictureProjection& projection, int width, int height,
                                    const std::optional<Box<double>>& window) {
  ReadableLabels choice;
  const auto inked = [&strings](const TextLabel& label) {
    return label.text && label.mag != 0 && strings.find(*label.text).has_value();
  };
  std::unordered_map<const Cell*, Summary> summaries;
  bottomUp<Summary>(top, library, summaries, [&](const Cell& cell, const auto& placed) {
    Summary s;
    for (const TextLabel& label : cell.texts()) {
      if (!inked(label)) continue;
      ++s.count;
      s.largest = std::max(s.largest, std::fabs(static_cast<double>(label.mag)));
      widen(s.anchors, static_cast<double>(label.x), static_cast<double>(label.y));
    }
    for (const CellRef& ref : cell.refs()) {
      const Summary* child = placed(ref.cellName);
      if (!child || child->count == 0) continue;
      s.count = saturated(s.count, child->count);
      s.largest = std::max(s.largest, child->largest * std::fabs(static_cast<double>(ref.mag)));
      widenPlaced(s.anchors, *child->anchors,
                  placingOf(ref.x, ref.y, ref.mag, ref.reflected, ref.rotation.y));
    }
    for (const CellArray& array : cell.arrays()) {
      const Summary* child = placed(array.cellName);
      const std::optional<Lattice<float>> loop = arrayLoopOf(array);
      if (!child || child->count == 0 || !loop || loop->cols <= 0 || loop->rows <= 0) continue;
      s.count = saturated(
          s.count, child->count,
          static_cast<std::uint64_t>(loop->cols) * static_cast<std::uint64_t>(loop->rows));
      s.largest = std::max(s.largest, child->largest * std::fabs(static_cast<double>(array.mag)));
      // The corners of the lattice bound the rest.
      for (const std::int32_t i : {0, loop->cols - 1}) {
        for (const std::int32_t j : {0, loop->rows - 1}) {
          const auto [x, y] = instanceAt(*loop, array.x, array.y, i, j);
          widenPlaced(s.anchors, *child->anchors,
                      placingOf(x, y, array.mag, array.reflected, array.rotation.y));
        }
      }
    }
    return s;
  });

  // The most pixels an em of magnification 1 takes anywhere in the picture's frame.
  PictureFrame frame;
  if (const Summary& all = summaries[&top]; all.anchors) {
    frame.xmin = all.anchors->xmin;
    frame.xmax = all.anchors->xmax;
    frame.ymin = all.anchors->ymin;
    frame.ymax = all.anchors->ymax;
  }
  const double perUnit = projection.mostPixelsPerUnit(frame, width);

  // Depth first from the top, each structure with its placement; a structure placed within
  // itself is not followed farther than the library is deep.
  struct Work {
    const Cell* cell;
    Affine placing;
    std::size_t depth;
  };
  std::vector<Work> work{{&top, Affine{}, 0}};
  std::vector<Candidate> candidates;
  std::uint64_t order = 0;
  const std::size_t deepest = static_cast<std::size_t>(std::max(library.count(), 0)) + 1;
  // Whether the labels of `summary` placed by `p` need looking at one by one; the others are
  // counted here.
  const auto worthALook = [&](const Summary& summary, const Affine& p) {
    if (summary.count == 0 || !summary.anchors) return false;
    std::optional<Box<double>> anchors;
    widenPlaced(anchors, *summary.anchors, p);
    if (window && !(anchors->xmax >= window->xmin && anchors->xmin <= window->xmax &&
                    anchors->ymax >= window->ymin && anchors->ymin <= window->ymax)) {
      return false;  // none in the window
    }
    const bool whole = !window || window->contains(*anchors);
    if (whole && summary.largest * p.scale() * perUnit < kReadablePixels) {
      choice.total = saturated(choice.total, summary.count);
      choice.tooSmall = saturated(choice.tooSmall, summary.count);
      return false;
    }
    if (whole && candidates.size() >= kMostLabelsLooked) {
      choice.total = saturated(choice.total, summary.count);
      choice.tooMany = saturated(choice.tooMany, summary.count);
      return false;
    }
    return true;
  };
  while (!work.empty()) {
    const Work item = work.back();
    work.pop_back();
    const Cell& cell = *item.cell;
    const Affine& p = item.placing;
    for (const TextLabel& label : cell.texts()) {
      if (!inked(label)) continue;
      const auto [anchorX, anchorY] = p.apply(label.x, label.y);
      const LabelPoint anchor{anchorX, anchorY};
      if (window && !window->contains(anchor.x, anchor.y)) continue;
      choice.total = saturated(choice.total, 1);
      // The label in the top's coordinates: its placement's scale, mirror and turn added.
      const Affine own = compose(p, placingOf(0, 0, label.mag, label.reflected, label.rotation.y));
      const double det = own.a * own.d - own.b * own.c;
      TextLabel placed = label;
      placed.x = static_cast<float>(anchor.x);
      placed.y = static_cast<float>(anchor.y);
      placed.mag = static_cast<float>(own.scale());
      placed.reflected = det < 0 ? 1 : 0;
      placed.rotation = {0, static_cast<float>(-std::atan2(own.c, own.a) * 180 / std::numbers::pi),
                         0};
      if (placed.mag * perUnit < kReadablePixels || !std::isfinite(placed.mag)) {
        ++choice.tooSmall;
        continue;
      }
      if (candidates.size() >= kMostLabelsLooked) {
        ++choice.tooMany;
        continue;
      }
      const std::optional<LabelInstance> instance =
          placeLabel(placed, strings.strings()[*strings.find(*label.text)], 1e300);
      if (!instance) {
        ++choice.outside;
        continue;
      }
      const LabelString& string = strings.strings()[*strings.find(*label.text)];
      Candidate candidate{placed, 0, {}, order++};
      std::optional<Box<double>> box;
      bool seen = true;
      for (const double u : {string.left, string.right}) {
        for (const double v : {string.bottom, string.top}) {
          const LabelPoint q = instance->place({u, v});
          const auto at = projection.pixel(q.x, q.y, label.height, width, height);
          if (!at) {
            seen = false;
            break;
          }
          widen(box, (*at)[0], (*at)[1]);
        }
      }
      // The em's size where the label stands: its upward em vector as the picture shows it.
      const auto foot = projection.pixel(anchor.x, anchor.y, label.height, width, height);
      const auto head = projection.pixel(anchor.x + instance->yx, anchor.y + instance->yy,
                                         label.height, width, height);
      if (!seen || !foot || !head || !box ||
          !Box<double>{0, 0, static_cast<double>(width), static_cast<double>(height)}.contains(
              *box)) {
        ++choice.outside;
        continue;
      }
      candidate.size = std::hypot((*head)[0] - (*foot)[0], (*head)[1] - (*foot)[1]);
      if (!(candidate.size >= kReadablePixels)) {
        ++choice.tooSmall;
        continue;
      }
      candidate.box = *box;
      candidates.push_back(std::move(candidate));
    }
    if (item.depth >= deepest) continue;
    const auto follow = [&](const std::string* name, const Affine& placing) {
      const Cell* child = library.findCell(name);
      if (!child || child == &cell) return;
      const auto found = summaries.find(child);
      if (found == summaries.end() || !worthALook(found->second, placing)) return;
      work.push_back({child, placing, item.depth + 1});
    };
    // Pushed last to first, so that the stream's order is the order they are looked at.
    const std::size_t pushed = work.size();
    for (const CellRef& ref : cell.refs()) {
      follow(ref.cellName,
             compose(p, placingOf(ref.x, ref.y, ref.mag, ref.reflected, ref.rotation.y)));
    }
    for (const CellArray& array : cell.arrays()) {
      const std::optional<Lattice<float>> loop = arrayLoopOf(array);
      if (!loop || loop->cols <= 0 || loop->rows <= 0) continue;
      // Every element alike too small: counted at once.
      const Cell* child = library.findCell(array.cellName);
      const auto found = child && child != &cell ? summaries.find(child) : summaries.end();
      if (found == summaries.end() || found->second.count == 0) continue;
      const Affine first =
          compose(p, placingOf(array.x, array.y, array.mag, array.reflected, array.rotation.y));
      if (!window && found->second.largest * first.scale() * perUnit < kReadablePixels) {
        const std::uint64_t n = saturated(
            0, found->second.count,
            static_cast<std::uint64_t>(loop->cols) * static_cast<std::uint64_t>(loop->rows));
        choice.total = saturated(choice.total, n);
        choice.tooSmall = saturated(choice.tooSmall, n);
        continue;
      }
      forEachInstance(*loop, array.x, array.y, [&](double x, double y) {
        follow(array.cellName,
               compose(p, placingOf(x, y, array.mag, array.reflected, array.rotation.y)));
        return true;
      });
    }
    std::reverse(work.begin() + static_cast<std::ptrdiff_t>(pushed), work.end());
  }

  // The larger letters first, then the higher layer, then the stream's order.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    if (x.size != y.size) return x.size > y.size;
    if (x.label.height != y.label.height) return x.label.height > y.label.height;
    return x.order < y.order;
  });
  // The kept boxes by the cells of a coarse grid over the picture.
  constexpr double kCell = 32;
  const auto columns = static_cast<std::size_t>(std::ceil(width / kCell)) + 1;
  const auto rows = static_cast<std::size_t>(std::ceil(height / kCell)) + 1;
  std::vector<std::vector<std::size_t>> grid(columns * rows);
  std::vector<Box<double>> kept;
  const auto cellsOf = [&](const Box<double>& box, auto visit) {
    const auto lo = [](double v, std::size_t n) {
      return std::min(static_cast<std::size_t>(std::max(v / kCell, 0.0)), n - 1);
    };
    for (std::size_t i = lo(box.xmin, columns); i <= lo(box.xmax, columns); ++i) {
      for (std::size_t j = lo(box.ymin, rows); j <= lo(box.ymax, rows); ++j) {
        if (!visit(grid[j * columns + i])) return false;
      }
    }
    return true;
  };
  for (Candidate& candidate : candidates) {
    const Box<double>& box = candidate.box;
    const bool clear = cellsOf(box, [&](const std::vector<std::size_t>& there) {
      for (const std::size_t k : there) {
        const Box<double>& other = kept[k];
        if (box.xmin < other.xmax && other.xmin < box.xmax && box.ymin < other.ymax &&
            other.ymin < box.ymax) {
          return false;
        }
      }
      return true;
    });
    if (!clear) {
      ++choice.overlapping;
      continue;
    }
    cellsOf(box, [&](std::vector<std::size_t>& there) {
      there.push_back(kept.size());
      return true;
    });
    kept.push_back(box);
    choice.drawn.push_back(std::move(candidate.label));
  }
  return choice;
}
