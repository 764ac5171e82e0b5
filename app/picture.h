// The layrender-picture command: from a GDS2 layout to a picture rendered by POV-Ray.
#pragma once

#include <cstdint>
#include <string>

#include "app/picture_command_line.h"
#include "base/console.h"

// Where the command finds what it runs with.
struct PictureEnvironment {
  std::string executablePath;       // the running program, for the installed process files
  std::string sourceProcessFolder;  // the source tree's process files, for a build folder
  std::string povray = "povray";    // the renderer, looked up on the PATH
  bool progressBar = false;         // draw the progress bar (standard error is a terminal)
};

// The whole command: its arguments (argv[0] is the program); the last line and the printed
// command of --dry-run on the console's standard output, notices, progress and errors on its
// standard error. Returns the exit status: 0 after a picture (or a dry run), 1 after an error,
// which leaves nothing at the picture's path.
int runPicture(int argc, const char* const* argv, Console& console, const PictureEnvironment& env);

// Whether `choice` draws the labels of a layout whose placements copy `texts` of them, with a
// notice on the console's standard error for auto when there are labels to show (`shown`):
// auto draws them when they are drawn in the merged form's meshes (`inMeshes`), which
// POV-Ray shares between placements, and otherwise as long as the placements copy them at
// most 100,000 times, since POV-Ray holds every copy of a text object.
bool chooseLabels(LabelChoice choice, bool shown, std::uint64_t texts, bool inMeshes,
                  Console& console);
