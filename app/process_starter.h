// The process-file starter: a first process file for a stream of any process, ready to edit.
#pragma once

#include <string>
#include <string_view>

#include "app/layer_census.h"
#include "base/console.h"

// The default stack in database units of the stream: each block `layerStep` thick (about
// 0.3 um), and text labels `textLift` above the top of their layer (0.2 user units, the
// thickness of a label in the scene).
struct StarterStack {
  double layerStep = 300;
  double textLift = 200;
};
StarterStack starterStack(float unitScale, double metresPerDbUnit);

// The process file for the layers and datatypes of `census`: one block per layer and
// datatype, stacked by layer and datatype number, with distinct colours. `inputName` is named
// in its opening comment.
std::string starterProcessFile(const LayerCensus& census, std::string_view inputName);

// The whole `layrender-process` command: its arguments (argv[0] is the program), the process
// file on the console's standard output and messages on its standard error. Returns the exit
// status: 0 after a process file was written, 1 after an error.
int runProcessStarter(int argc, const char* const* argv, Console& console);
