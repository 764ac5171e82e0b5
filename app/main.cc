// The layrender executable: the command line, then one conversion run.
#include <cstdio>
#include <new>

#include "app/command_line.h"
#include "app/converter.h"
#include "base/console.h"

// Parses the arguments and, unless the parser already gives an exit status, runs a Converter,
// whose constructor does the whole conversion; running out of memory is reported and ends with
// status 1.
int main(int argc, char** argv) {
  Console console(stdout, stderr);
  try {
    CommandLine commandLine;
    if (auto status = parseCommandLine(argc, argv, console, commandLine)) {
      console.flush();
      return *status;
    }
    console.setVerbose(commandLine.verbose);
    const Converter converter(commandLine, console);
    console.flush();
    return converter.exitStatus();
  } catch (const std::bad_alloc&) {
    console.flush();
    std::fputs("Error: Out of memory.\n", stderr);
    return 1;
  }
}
