// An array reference as two nested POV-Ray loops that place the instances.
#pragma once

#include <cstdint>
#include <optional>

#include "model/cell.h"
#include "model/placement_transform.h"
#include "scene/scene_names.h"
#include "scene/scene_sink.h"

// The lattice the loops declare: the outer loop runs colcount over `cols` steps of `dx` in x,
// the inner loop rowcount over `rows` steps of `dy` in y, as latticeOf lays it out in the
// stored floats; none when the array has 0 columns or 0 rows.
std::optional<Lattice<float>> arrayLoopOf(const CellArray& array);

// Writes the "#declare dx ..." lines and the two "#while" loops of `array`; nothing when
// arrayLoopOf gives none. `use`: how the structure is named.
void writeArray(SceneSink& scene, const CellArray& array,
                StructureUse use = StructureUse::declared);
