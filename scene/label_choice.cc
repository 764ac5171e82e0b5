// Choosing the labels of a picture: placed through the hierarchy, measured in pixels, kept
// from the largest down where they do not overlap.
#include "scene/label_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "base/saturated.h"
#include "model/bottom_up.h"
#include "model/placement_transform.h"
#include "scene/array_loop.h"

namespace {

// A reference's, array's or label's placement of its structure at (x, y), as the scene makes it.
Affine placingOf(double x, double y, float mag, std::int32_t reflected, float rotation) {
  return affineOf(exactQuarterTransformOf(mag, reflected, turnDegrees(rotation)), x, y);
}

std::uint64_t saturated(std::uint64_t a, std::uint64_t b, std::uint64_t times = 1) {
  return saturatedSum(a, saturatedProduct(b, times));
}

std::uint64_t elementsOf(const Lattice<float>& loop) {
  return static_cast<std::uint64_t>(loop.cols) * static_cast<std::uint64_t>(loop.rows);
}

void widenPlaced(std::optional<Box<double>>& box, const Box<double>& child, const Affine& p) {
  for (const double x : {child.xmin, child.xmax}) {
    for (const double y : {child.ymin, child.ymax}) {
      const auto [qx, qy] = p.apply(x, y);
      widen(box, qx, qy);
    }
  }
}

// Whether `label` draws anything: a string with ink, at a size.
bool inked(const TextLabel& label, const LabelStrings& strings) {
  return label.text && label.mag != 0 && strings.find(*label.text).has_value();
}

// --- What each structure holds of labels ---

// What a structure holds of labels, its placements' included: how many, the largest
// magnification, and the box of their anchors in its coordinates.
struct Summary {
  std::uint64_t count = 0;
  double largest = 0;
  std::optional<Box<double>> anchors;

  // Adds the labels of `child`, placed `times` over at magnification `mag`; `corners` are the
  // placements that bound the others.
  void addPlaced(const Summary& child, std::uint64_t times, float mag,
                 std::initializer_list<Affine> corners) {
    count = saturated(count, child.count, times);
    largest = std::max(largest, child.largest * std::fabs(static_cast<double>(mag)));
    for (const Affine& corner : corners) widenPlaced(anchors, *child.anchors, corner);
  }
};

using Summaries = std::unordered_map<const Cell*, Summary>;

// The summary of `cell`, whose placed structures' are given by `placed`.
template <class Placed>
Summary summaryOf(const Cell& cell, const Placed& placed, const LabelStrings& strings) {
  Summary s;
  for (const TextLabel& label : cell.texts()) {
    if (!inked(label, strings)) continue;
    ++s.count;
    s.largest = std::max(s.largest, std::fabs(static_cast<double>(label.mag)));
    widen(s.anchors, static_cast<double>(label.x), static_cast<double>(label.y));
  }
  for (const CellRef& ref : cell.refs()) {
    const Summary* child = placed(ref.cellName);
    if (!child || child->count == 0) continue;
    s.addPlaced(*child, 1, ref.mag,
                {placingOf(ref.x, ref.y, ref.mag, ref.reflected, ref.rotation.y)});
  }
  for (const CellArray& array : cell.arrays()) {
    const Summary* child = placed(array.cellName);
    const std::optional<Lattice<float>> loop = arrayLoopOf(array);
    if (!child || child->count == 0 || !loop || loop->cols <= 0 || loop->rows <= 0) continue;
    const auto corner = [&](std::int32_t i, std::int32_t j) {
      const auto [x, y] = instanceAt(*loop, array.x, array.y, i, j);
      return placingOf(x, y, array.mag, array.reflected, array.rotation.y);
    };
    // The corners of the lattice bound the rest.
    s.addPlaced(*child, elementsOf(*loop), array.mag,
                {corner(0, 0), corner(0, loop->rows - 1), corner(loop->cols - 1, 0),
                 corner(loop->cols - 1, loop->rows - 1)});
  }
  return s;
}

// The summaries of `top` and of every structure under it; returns the top's.
const Summary& summarizeLabels(const Cell& top, const CellLibrary& library,
                               const LabelStrings& strings, Summaries& summaries) {
  return bottomUp<Summary>(top, library, summaries, [&](const Cell& cell, const auto& placed) {
    return summaryOf(cell, placed, strings);
  });
}

// The most pixels an em of magnification 1 takes anywhere in the frame of the labels' anchors.
double mostPixelsPerUnit(const Summary& all, const PictureProjection& projection, int width) {
  PictureFrame frame;
  if (all.anchors) {
    frame.xmin = all.anchors->xmin;
    frame.xmax = all.anchors->xmax;
    frame.ymin = all.anchors->ymin;
    frame.ymax = all.anchors->ymax;
  }
  return projection.mostPixelsPerUnit(frame, width);
}

// --- Each placed label measured in the picture ---

struct Candidate {
  TextLabel label;  // in the top's coordinates
  double size = 0;  // pixels of one em
  Box<double> box;  // in the picture
  std::uint64_t order = 0;
};

// `label` placed by `p` into the top's coordinates at `anchor`: its placement's scale, mirror
// and turn added to its own.
TextLabel placedInTop(const TextLabel& label, const Affine& p, LabelPoint anchor) {
  const Affine own = compose(p, placingOf(0, 0, label.mag, label.reflected, label.rotation.y));
  const double det = own.a * own.d - own.b * own.c;
  TextLabel placed = label;
  placed.x = static_cast<float>(anchor.x);
  placed.y = static_cast<float>(anchor.y);
  placed.mag = static_cast<float>(own.scale());
  placed.reflected = det < 0 ? 1 : 0;
  placed.rotation = {0, static_cast<float>(-std::atan2(own.c, own.a) * 180 / std::numbers::pi), 0};
  return placed;
}

// Where a placed label stands in a picture, and how large its letters are there.
struct Measure {
  const PictureProjection& projection;
  int width;
  int height;

  // The box in pixels of the ink of `string` placed as `instance` at `h`; nothing when a
  // corner is not seen.
  std::optional<Box<double>> boxOf(const LabelInstance& instance, const LabelString& string,
                                   double h) const {
    std::optional<Box<double>> box;
    for (const double u : {string.left, string.right}) {
      for (const double v : {string.bottom, string.top}) {
        const LabelPoint q = instance.place({u, v});
        const auto at = projection.pixel(q.x, q.y, h, width, height);
        if (!at) return std::nullopt;
        widen(box, (*at)[0], (*at)[1]);
      }
    }
    return box;
  }

  // The em's size at `anchor`: the upward em vector of `instance` as the picture shows it;
  // nothing when either end is not seen.
  std::optional<double> emOf(const LabelInstance& instance, LabelPoint anchor, double h) const {
    const auto foot = projection.pixel(anchor.x, anchor.y, h, width, height);
    const auto head =
        projection.pixel(anchor.x + instance.yx, anchor.y + instance.yy, h, width, height);
    if (!foot || !head) return std::nullopt;
    return std::hypot((*head)[0] - (*foot)[0], (*head)[1] - (*foot)[1]);
  }

  bool inside(const Box<double>& box) const {
    return Box<double>{0, 0, static_cast<double>(width), static_cast<double>(height)}.contains(box);
  }
};

// --- The walk of the hierarchy ---

// The placed labels of a top that are worth choosing among, and the counts of those left out.
class LabelGathering {
 public:
  LabelGathering(const CellLibrary& library, const LabelStrings& strings, const Measure& measure,
                 const std::optional<Box<double>>& window, const Summaries& summaries,
                 double perUnit, ReadableLabels& choice)
      : library_(library),
        strings_(strings),
        measure_(measure),
        window_(window),
        summaries_(summaries),
        perUnit_(perUnit),
        choice_(choice),
        deepest_(static_cast<std::size_t>(std::max(library.count(), 0)) + 1) {}

  // Depth first from `top`, each structure with its placement; a structure placed within
  // itself is not followed farther than the library is deep.
  std::vector<Candidate> gather(const Cell& top) {
    std::vector<Work> work{{&top, Affine{}, 0}};
    while (!work.empty()) {
      const Work item = work.back();
      work.pop_back();
      for (const TextLabel& label : item.cell->texts()) lookAt(label, item.placing);
      if (item.depth >= deepest_) continue;
      // Pushed last to first, so that the stream's order is the order they are looked at.
      const std::size_t pushed = work.size();
      followPlacements(item, work);
      std::reverse(work.begin() + static_cast<std::ptrdiff_t>(pushed), work.end());
    }
    return std::move(candidates_);
  }

 private:
  struct Work {
    const Cell* cell;
    Affine placing;
    std::size_t depth;
  };

  // Counts `n` labels at once, left out for `reason`.
  void countAll(std::uint64_t& reason, std::uint64_t n) {
    choice_.total = saturated(choice_.total, n);
    reason = saturated(reason, n);
  }

  // `label` placed by `p`: counted if in the window, then a candidate or left out.
  void lookAt(const TextLabel& label, const Affine& p) {
    if (!inked(label, strings_)) return;
    const auto [anchorX, anchorY] = p.apply(label.x, label.y);
    const LabelPoint anchor{anchorX, anchorY};
    if (window_ && !window_->contains(anchor.x, anchor.y)) return;
    choice_.total = saturated(choice_.total, 1);
    const TextLabel placed = placedInTop(label, p, anchor);
    if (placed.mag * perUnit_ < kReadablePixels || !std::isfinite(placed.mag)) {
      ++choice_.tooSmall;
      return;
    }
    if (candidates_.size() >= kMostLabelsLooked) {
      ++choice_.tooMany;
      return;
    }
    const LabelString& string = strings_.strings()[*strings_.find(*label.text)];
    const std::optional<LabelInstance> instance = placeLabel(placed, string, 1e300);
    if (!instance) {
      ++choice_.outside;
      return;
    }
    const std::optional<Box<double>> box = measure_.boxOf(*instance, string, label.height);
    const std::optional<double> size = measure_.emOf(*instance, anchor, label.height);
    if (!box || !size || !measure_.inside(*box)) {
      ++choice_.outside;
      return;
    }
    if (!(*size >= kReadablePixels)) {
      ++choice_.tooSmall;
      return;
    }
    candidates_.push_back({placed, *size, *box, candidates_.size()});
  }

  // Pushes on `work` the structures that `item` places, in the stream's order, whose labels
  // need a look; the others are counted here.
  void followPlacements(const Work& item, std::vector<Work>& work) {
    const Cell& cell = *item.cell;
    const Affine& p = item.placing;
    const auto follow = [&](const std::string* name, const Affine& placing) {
      const Cell* child = library_.findCell(name);
      if (!child || child == &cell) return;
      const auto found = summaries_.find(child);
      if (found == summaries_.end() || !worthALook(found->second, placing)) return;
      work.push_back({child, placing, item.depth + 1});
    };
    for (const CellRef& ref : cell.refs()) {
      follow(ref.cellName,
             compose(p, placingOf(ref.x, ref.y, ref.mag, ref.reflected, ref.rotation.y)));
    }
    for (const CellArray& array : cell.arrays()) {
      const std::optional<Lattice<float>> loop = arrayLoopOf(array);
      if (!loop || loop->cols <= 0 || loop->rows <= 0 || countedAtOnce(cell, array, *loop, p)) {
        continue;
      }
      forEachInstance(*loop, array.x, array.y, [&](double x, double y) {
        follow(array.cellName,
               compose(p, placingOf(x, y, array.mag, array.reflected, array.rotation.y)));
        return true;
      });
    }
  }

  // Whether the elements of `array` (in `cell`, placed by `p`) need no look one by one: they
  // hold no label, or (with no window) every one is alike too small, counted here.
  bool countedAtOnce(const Cell& cell, const CellArray& array, const Lattice<float>& loop,
                     const Affine& p) {
    const Cell* child = library_.findCell(array.cellName);
    const auto found = child && child != &cell ? summaries_.find(child) : summaries_.end();
    if (found == summaries_.end() || found->second.count == 0) return true;
    const Affine first =
        compose(p, placingOf(array.x, array.y, array.mag, array.reflected, array.rotation.y));
    if (!window_ && found->second.largest * first.scale() * perUnit_ < kReadablePixels) {
      countAll(choice_.tooSmall, saturated(0, found->second.count, elementsOf(loop)));
      return true;
    }
    return false;
  }

  // Whether the labels of `summary` placed by `p` need looking at one by one; the others are
  // counted here.
  bool worthALook(const Summary& summary, const Affine& p) {
    if (summary.count == 0 || !summary.anchors) return false;
    std::optional<Box<double>> anchors;
    widenPlaced(anchors, *summary.anchors, p);
    if (window_ && !(anchors->xmax >= window_->xmin && anchors->xmin <= window_->xmax &&
                     anchors->ymax >= window_->ymin && anchors->ymin <= window_->ymax)) {
      return false;  // none in the window
    }
    const bool whole = !window_ || window_->contains(*anchors);
    if (whole && summary.largest * p.scale() * perUnit_ < kReadablePixels) {
      countAll(choice_.tooSmall, summary.count);
      return false;
    }
    if (whole && candidates_.size() >= kMostLabelsLooked) {
      countAll(choice_.tooMany, summary.count);
      return false;
    }
    return true;
  }

  const CellLibrary& library_;
  const LabelStrings& strings_;
  Measure measure_;
  const std::optional<Box<double>>& window_;
  const Summaries& summaries_;
  double perUnit_;
  ReadableLabels& choice_;
  std::size_t deepest_;
  std::vector<Candidate> candidates_;
};

// --- Of overlapping labels, the larger ---

// The larger letters first, then the higher layer, then the stream's order.
void sortByReadability(std::vector<Candidate>& candidates) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    if (x.size != y.size) return x.size > y.size;
    if (x.label.height != y.label.height) return x.label.height > y.label.height;
    return x.order < y.order;
  });
}

// The boxes kept in a picture, found by the cells of a coarse grid over it.
class KeptBoxes {
 public:
  KeptBoxes(int width, int height)
      : columns_(static_cast<std::size_t>(std::ceil(width / kCell)) + 1),
        rows_(static_cast<std::size_t>(std::ceil(height / kCell)) + 1),
        grid_(columns_ * rows_) {}

  // Whether `box` overlaps no kept box.
  bool clear(const Box<double>& box) const {
    return cellsOf(box, [&](std::size_t at) {
      for (const std::size_t k : grid_[at]) {
        const Box<double>& other = kept_[k];
        if (box.xmin < other.xmax && other.xmin < box.xmax && box.ymin < other.ymax &&
            other.ymin < box.ymax) {
          return false;
        }
      }
      return true;
    });
  }

  void keep(const Box<double>& box) {
    cellsOf(box, [&](std::size_t at) {
      grid_[at].push_back(kept_.size());
      return true;
    });
    kept_.push_back(box);
  }

 private:
  static constexpr double kCell = 32;  // pixels

  // Calls `visit` with the index of each grid cell that `box` touches, while it returns true;
  // returns whether it always did.
  template <class Visit>
  bool cellsOf(const Box<double>& box, Visit visit) const {
    const auto lo = [](double v, std::size_t n) {
      return std::min(static_cast<std::size_t>(std::max(v / kCell, 0.0)), n - 1);
    };
    for (std::size_t i = lo(box.xmin, columns_); i <= lo(box.xmax, columns_); ++i) {
      for (std::size_t j = lo(box.ymin, rows_); j <= lo(box.ymax, rows_); ++j) {
        if (!visit(j * columns_ + i)) return false;
      }
    }
    return true;
  }

  std::size_t columns_;
  std::size_t rows_;
  std::vector<std::vector<std::size_t>> grid_;
  std::vector<Box<double>> kept_;
};

// Draws the candidates, in their order, that overlap none drawn before; counts the others.
void drawClearOnes(std::vector<Candidate>& candidates, int width, int height,
                   ReadableLabels& choice) {
  KeptBoxes kept(width, height);
  for (Candidate& candidate : candidates) {
    if (!kept.clear(candidate.box)) {
      ++choice.overlapping;
      continue;
    }
    kept.keep(candidate.box);
    choice.drawn.push_back(std::move(candidate.label));
  }
}

}  // namespace

ReadableLabels chooseReadableLabels(const Cell& top, const CellLibrary& library,
                                    const LabelStrings& strings,
                                    const PictureProjection& projection, int width, int height,
                                    const std::optional<Box<double>>& window) {
  Summaries summaries;
  const Summary& all = summarizeLabels(top, library, strings, summaries);
  const Measure measure{projection, width, height};
  ReadableLabels choice;
  LabelGathering gathering(library, strings, measure, window, summaries,
                           mostPixelsPerUnit(all, projection, width), choice);
  std::vector<Candidate> candidates = gathering.gather(top);
  sortByReadability(candidates);
  drawClearOnes(candidates, width, height, choice);
  return choice;
}
