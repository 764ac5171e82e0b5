// Estimating what POV-Ray holds of a scene from its declarations and placements.
#include "scene/memory_estimate.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/saturated.h"
#include "scene/array_loop.h"

namespace {

// Faces and letters are left out, as they belong to meshes and texts that are counted here. The
// sums stop at the largest value instead of wrapping, so a huge scene cannot come out as a small
// one.
std::uint64_t objectsOf(const DeclaredObjects& o) {
  return saturatedSum(
      saturatedSum(saturatedSum(o.unions, o.prisms), saturatedSum(o.meshes, o.boxes)),
      saturatedSum(o.texts, o.instances));
}

// Leaves out the faces, which the copies of a mesh share; total adds them once per declaration. A
// union of two meshes gives 600 + 2 * 1700 = 4000 bytes a copy.
std::uint64_t bytesPerCopy(const DeclaredObjects& o) {
  std::uint64_t bytes = saturatedProduct(o.unions, kUnionBytes);
  bytes = saturatedSum(bytes, saturatedProduct(o.prisms, kPrismBytes));
  bytes = saturatedSum(bytes, saturatedProduct(o.meshes, kMeshBytes));
  bytes = saturatedSum(bytes, saturatedProduct(o.boxes, kBoxBytes));
  bytes = saturatedSum(bytes, saturatedProduct(o.instances, kInstanceBytes));
  bytes = saturatedSum(bytes, saturatedProduct(o.texts, kTextBytes));
  return saturatedSum(bytes, saturatedProduct(o.letters, kLetterBytes));
}

}  // namespace

DeclaredObjects declaredObjects(const Cell& cell) {
  DeclaredObjects objects;
  objects.unions = 1;
  for (const Prism& prism : cell.prisms()) objects.prisms += prism.vertexCount >= 4 ? 1 : 0;
  for (const PathElement& path : cell.paths()) {
    // A path without width, or without a single segment, counts neither a mesh nor faces.
    if (path.halfWidth == 0 || path.vertexCount < 2) continue;
    ++objects.meshes;
    // Twelve triangles a segment: a path of 5 points has 4 segments and so 48 faces.
    objects.faces += 12 * static_cast<std::uint64_t>(path.vertexCount - 1);
  }
  for (const TextLabel& label : cell.texts()) {
    if (!label.text) continue;
    ++objects.texts;
    objects.letters += label.text->size();
  }
  return objects;
}

// Walks the declarations from the top down, handing each cell's copies on to the cells it places.
// A declared cell passes on its own held copy as well: placed 3 times it counts 4, and hands 4 to
// a child it places once; made by a macro it counts 3 and hands on 3.
SceneEstimate MemoryEstimate::total(const CellLibrary& library, std::uint64_t topCopies,
                                    const std::function<bool(const std::string*)>& placed) const {
  SceneEstimate estimate;
  if (cells_.empty()) return estimate;
  // A cell comes after every cell it places, so the other way round each cell's copies are
  // all counted before it is reached.
  std::unordered_map<const Cell*, std::uint64_t> copies;
  copies[cells_.back().cell] = topCopies;
  for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
    const Cell& cell = *it->cell;
    // Declared cells are held once by themselves.
    const std::uint64_t n = it == cells_.rbegin()    ? topCopies
                            : it->objects.heldBySelf ? saturatedSum(copies[&cell], 1)
                                                     : copies[&cell];
    estimate.objects = saturatedSum(estimate.objects, saturatedProduct(n, objectsOf(it->objects)));
    estimate.bytes = saturatedSum(estimate.bytes, saturatedProduct(n, bytesPerCopy(it->objects)));
    // Not multiplied by n, since further copies of a mesh share its triangles.
    estimate.bytes = saturatedSum(estimate.bytes, saturatedProduct(it->objects.faces, kFaceBytes));
    for (const CellRef& ref : cell.refs()) {
      // A placement that is not written makes no copies, so it must not reach the map.
      if (!placed(ref.cellName)) continue;
      std::uint64_t& child = copies[library.findCell(ref.cellName)];
      child = saturatedSum(child, n);
    }
    for (const CellArray& array : cell.arrays()) {
      const std::optional<Lattice<float>> loop = arrayLoopOf(array);
      if (!loop || !placed(array.cellName)) continue;
      // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
      // unsigned number.
      const auto count = [](std::int32_t c) { return static_cast<std::uint64_t>(std::max(c, 0)); };
      std::uint64_t& child = copies[library.findCell(array.cellName)];
      child = saturatedSum(
          child, saturatedProduct(n, saturatedProduct(count(loop->cols), count(loop->rows))));
    }
  }
  return estimate;
}

std::uint64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for what it cannot tell; the 0 returned then keeps memoryNotice silent.
  if (pages <= 0 || size <= 0) return 0;
  return saturatedProduct(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(size));
}

std::string memoryNotice(const SceneEstimate& estimate, std::uint64_t memory) {
  if (memory == 0 || estimate.bytes <= memory) return "";
  // Gigabytes of 2^30 bytes, with one decimal below ten.
  const auto gigabytes = [](std::uint64_t bytes) {
    const double value = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
    char text[32];
    // std::to_chars writes no terminating NUL, so the string is built from the end it returns. The
    // bound is 9.95 because that would round up to 10.0: 9.94 is written "9.9", and 9.95 "10".
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                              value < 9.95 ? 1 : 0)
                    .ptr;
    return std::string(text, end);
  };
  return "Notice: POV-Ray would hold " + std::to_string(estimate.objects) +
         " objects for this scene, about " + gigabytes(estimate.bytes) + " GB, more than the " +
         gigabytes(memory) +
         " GB of memory of this machine: it would run out of memory before rendering.\n";
}

void noticeMemory(Console& console, const SceneEstimate& estimate, std::uint64_t memory) {
  console.out(memoryNotice(estimate, memory));
}
