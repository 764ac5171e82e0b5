// Choosing the process file of a picture: named, a shipped PDK's, or the one that fits.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/layer_census.h"
#include "app/picture_command_line.h"
#include "base/console.h"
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

// The share of the census's boundaries and paths that `table` draws: those whose layer and
// datatype find a shown definition; 0 for a census without shapes.
double drawnShare(const LayerCensus& census, const LayerTable& table);

// A shipped process file covers a stream when its layers cover more than this share of the
// stream's shapes.
inline constexpr double kCoveringShare = 0.5;
// A process file that the command line names and that draws less than this share of a
// stream's shapes is named in a notice: the stream may be of another process.
inline constexpr double kDrawingShare = 0.5;

// What one shipped process file makes of a stream.
struct ProcessFit {
  double covered = 0;  // shapeCoverage
  double drawn = 0;    // drawnShare
};

// Of the shipped files' fits, the index of the one a stream is read with: among those that
// cover more than kCoveringShare of its shapes, the one that draws the most of them (the
// first of a tie); none when none covers the stream.
std::optional<std::size_t> bestFit(const std::vector<ProcessFit>& fits);

// The notice for a process file, named `name`, that draws `drawn` of a stream's shapes; empty
// when it draws kDrawingShare of them or more.
std::string drawnShareNotice(const std::string& name, double drawn);

// The process file of the picture and the name its notices use.
struct ChosenProcess {
  LayerTable table;
  std::string name;
  // Named by --process or --pdk: what it draws of the stream is told once the stream is read.
  bool named = false;
};

// The process file that `o` names (--process, --pdk), else of the shipped ones in `folders`
// (bestFit) that cover more than kCoveringShare of the shapes of `stream` the one that draws
// the most, else layrender-process's starter for it, with a notice for either. None after an error
// on the console: a process file that cannot be used, a PDK not installed, a layout that draws on
// no layer.
std::optional<ChosenProcess> chooseProcess(const PictureOptions& o,
                                           const std::vector<std::string>& folders,
                                           std::span<const std::byte> stream, Console& console);
