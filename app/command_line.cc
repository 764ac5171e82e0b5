// The command line: switches, the banner and usage text.
#include "app/command_line.h"

#include <cstring>

#include "base/version.h"

// Turns the arguments into a CommandLine, or ends the run early with an exit status after printing
// help, the version or an error. The parser first answers a lone --help, -h or --version, then
// checks the argument count, takes the first two arguments as input and output, and walks the rest
// as switches. An error prints its message and the usage text on the console's standard output and
// gives status 1. An empty result tells the caller to go on with the conversion.
const char* const kVersionLine = "layrender  version " LAYRENDER_VERSION "\n";
const char* const kMergedGeometryHelpLine =
    " -m\t\tShare each structure's shapes as one merged mesh: whole chips, exact grid\n";

void printUsage(Console& console) {
  console.out(kVersionLine);
  console.out(
      "Written by the layrender developers; free software under the terms in its source.\n");
  console.out("Source, documentation and examples: the layrender source tree (README.md).\n");
  console.out("\n");
  console.out("layrender is a program for converting a GDS2 file to a POV-Ray scene file.\n\n");
  console.out(
      "Usage: layrender input.gds output.pov [-b] [-c config.txt] [-p process.txt] [-t topcell] "
      "[-v]\n\n");
  console.out(
      "Options\n -b\t\tOutput bounding box instead of layout to allow easier and\n\t\tquicker "
      "placing of the camera\n -c\t\tSpecify config file\n -p\t\tSpecify process file\n "
      "-t\t\tSpecify top cell name\n");
  console.out(" -v\t\tVerbose output\n\n");
  console.out("Updates are published with the source tree; its README.md tells what changed.\n");
}

namespace {

// Compares the first two characters and no more, so "-verbose" counts as -v. A name must therefore
// be a dash and one letter.
bool isSwitch(const char* argument, const char* name) {
  return std::strncmp(argument, name, 2) == 0;
}

int usageError(Console& console, const char* message) {
  console.out(message);
  printUsage(console);
  return 1;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, Console& console,
                                    CommandLine& commandLine) {
  commandLine = CommandLine{};
  if (argc == 2) {
    const char* only = argv[1];
    if (std::strcmp(only, "--help") == 0 || std::strcmp(only, "-h") == 0) {
      printUsage(console);
      console.out(kMergedGeometryHelpLine);
      return 0;
    }
    if (std::strcmp(only, "--version") == 0) {
      console.out(kVersionLine);
      return 0;
    }
  }
  // Ten arguments at most, as always; -m, when given, is one more.
  bool merged = false;
  for (int i = 3; i < argc; ++i) merged = merged || isSwitch(argv[i], "-m");
  // argc counts the program name too. Two paths, -b, -v and three switches with a value each make
  // ten arguments, so argc may reach 11, or 12 with -m.
  if (argc < 3 || argc > (merged ? 12 : 11))
    return usageError(console, "Error: Invalid number of arguments.\n\n");

  commandLine.inputPath = argv[1];
  commandLine.outputPath = argv[2];
  for (int i = 3; i < argc; ++i) {
    const char* argument = argv[i];
    // Words without a dash are passed over, which is how the value of -c, -p or -t gets through
    // its own turn.
    if (argument[0] != '-') continue;
    const bool last = i == argc - 1;
    if (isSwitch(argument, "-c")) {
      // After the last argument argv holds a null pointer, from which no string can be built, so a
      // switch lacking its value has to stop here.
      if (last)
        return usageError(console, "Error: -c switch given but no config file specified.\n\n");
      commandLine.configPath = argv[i + 1];
    } else if (isSwitch(argument, "-p")) {
      if (last)
        return usageError(console, "Error: -p switch given but no process file specified.\n\n");
      commandLine.processPath = argv[i + 1];
    } else if (isSwitch(argument, "-t")) {
      if (last) return usageError(console, "Error: -t switch given but no top cell specified.\n\n");
      commandLine.topCellName = argv[i + 1];
    } else if (isSwitch(argument, "-v")) {
      commandLine.verbose = true;
    } else if (isSwitch(argument, "-b")) {
      commandLine.boundingBoxMode = true;
    } else if (isSwitch(argument, "-m")) {
      commandLine.mergedGeometry = true;
    } else {
      printUsage(console);
      return 1;
    }
    // The value of -c, -p or -t is not consumed: it is examined on the next turn too.
  }
  return std::nullopt;
}
