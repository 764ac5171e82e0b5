// The layrender-picture command: from a GDS2 layout to a picture rendered by POV-Ray.
#pragma once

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
