// The command line: switches, the banner and usage text.
#pragma once

#include <optional>
#include <string>

#include "base/console.h"

// What the command line asks for.
struct CommandLine {
  std::string inputPath;
  std::string outputPath;
  std::optional<std::string> configPath;
  std::optional<std::string> processPath;
  std::optional<std::string> topCellName;
  bool verbose = false;
  bool boundingBoxMode = false;
  // -m: each structure's own shapes merged and written once as a shared mesh.
  bool mergedGeometry = false;
};

// The banner's first line, "layrender  version " and the version.
extern const char* const kVersionLine;

// Prints the banner and usage text to the console's standard output.
void printUsage(Console& console);

// The help line of -m, printed after the usage text by --help and -h.
extern const char* const kMergedGeometryHelpLine;

// Examines the arguments. Returns the exit status when the program must stop here (after a
// command-line error, or after --help or --version), or nothing when a conversion follows.
std::optional<int> parseCommandLine(int argc, const char* const* argv, Console& console,
                                    CommandLine& commandLine);
