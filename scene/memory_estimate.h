// What POV-Ray holds of a scene: the objects of each declaration times the copies that the
// placements make, in bytes measured per kind of object, so that a scene too large for this
// machine is named before it is rendered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "model/cell.h"
#include "model/cell_library.h"

// The objects of one structure's declaration as the scene writes it.
struct DeclaredObjects {
  std::uint64_t unions = 0;  // 1 when the declaration is a union, 0 for one object alone
  std::uint64_t prisms = 0;
  std::uint64_t meshes = 0;
  std::uint64_t boxes = 0;
  std::uint64_t instances = 0;  // of meshes, in a union that gives them their texture
  // Text objects: the default form's, and the merged form's when its font cannot be read (its
  // texts are otherwise faces of the structure's mesh).
  std::uint64_t texts = 0;
  std::uint64_t letters = 0;  // of all its texts
  // The triangles of its meshes, which every copy of a mesh shares: POV-Ray holds them once.
  std::uint64_t faces = 0;
  // Whether POV-Ray holds the declaration by itself besides its copies (not so for a structure
  // made by a macro where it is placed).
  bool heldBySelf = true;
};

// What POV-Ray 3.7 holds for each kind, in bytes: one more copy of an object, or one more
// triangle of a mesh (bench/placement_costs.py; the figures are in bench/README.md).
inline constexpr std::uint64_t kUnionBytes = 600;
inline constexpr std::uint64_t kPrismBytes = 1800;
inline constexpr std::uint64_t kMeshBytes = 1700;
inline constexpr std::uint64_t kBoxBytes = 600;
inline constexpr std::uint64_t kTextBytes = 1400;
inline constexpr std::uint64_t kLetterBytes = 800;
inline constexpr std::uint64_t kFaceBytes = 210;
// An instance of a declared mesh with its matrix, in a union that gives it its texture
// (bench/object_kinds.py --instanced-table).
inline constexpr std::uint64_t kInstanceBytes = 850;

// The objects of `cell` as writeDeclaration writes it (the default form): a union of its
// prisms, path meshes and texts.
DeclaredObjects declaredObjects(const Cell& cell);

struct SceneEstimate {
  std::uint64_t objects = 0;  // copies of objects, unions included
  std::uint64_t bytes = 0;
};

// Gathers the declarations of a scene in the order they are written, each after the cells it
// places, the top cell last.
class MemoryEstimate {
 public:
  void add(const Cell& cell, const DeclaredObjects& objects) { cells_.push_back({&cell, objects}); }

  // The whole scene: every declaration is held once by itself and once more for each copy
  // that a placement makes of it (its references, and arrays of columns times rows, copying
  // everything the cell holds), the top cell `topCopies` times (declared and placed: 2;
  // written in place: 1). `placed` tells whether a placement of the named structure is
  // written. Counts stop at the largest std::uint64_t.
  SceneEstimate total(const CellLibrary& library, std::uint64_t topCopies,
                      const std::function<bool(const std::string*)>& placed) const;

 private:
  struct Entry {
    const Cell* cell;
    DeclaredObjects objects;
  };
  std::vector<Entry> cells_;
};

// The physical memory of this machine in bytes (0 when it cannot be told).
std::uint64_t physicalMemory();

// The notice line of the estimate when it is more than `memory` bytes (and `memory` is known),
// else empty.
std::string memoryNotice(const SceneEstimate& estimate, std::uint64_t memory);

// The notice of memoryNotice on the console's standard output.
void noticeMemory(Console& console, const SceneEstimate& estimate, std::uint64_t memory);
