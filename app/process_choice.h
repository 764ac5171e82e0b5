// Choosing the process file of a picture: named, a shipped PDK's, or the one that fits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/layer_census.h"
#include "settings/layer_table.h"

// The PDKs whose process files ship with the program.
inline const char* const kShippedPdks[] = {"sky130", "gf180mcu", "ihp-sg13g2"};

// The folders to look for the shipped process files in, in order: beside the installed
// program (BIN/../share/layrender/process), then `sourceFolder` (the source tree's
// examples/process, for a program run from its build folder).
std::vector<std::string> processFolders(const std::string& executablePath,
                                        const std::string& sourceFolder);

// The path of `pdk`'s process file in the first of `folders` that holds it; none when none
// does.
std::optional<std::string> shippedProcessFile(const std::vector<std::string>& folders,
                                              const std::string& pdk);

// The share of the census's boundaries and paths whose layer and datatype `table` defines,
// drawn or not; 0 for a census without shapes.
double shapeCoverage(const LayerCensus& census, const LayerTable& table);

// A shipped process file covers a stream when its layers cover more than this share of the
// stream's shapes.
inline constexpr double kCoveringShare = 0.5;
