// The Converter: the run of one conversion on files: settings, files, stream, scene, summary.
#pragma once

#include "app/command_line.h"
#include "base/console.h"

class Converter {
 public:
  // Performs the whole run, reporting on `console`.
  Converter(const CommandLine& commandLine, Console& console);
  // 0 after a complete scene, 1 when the run produced none.
  int exitStatus() const { return exitStatus_; }

 private:
  int exitStatus_ = 1;
};
