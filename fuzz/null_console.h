// The console of a fuzz target: both streams go to /dev/null, opened once for the process.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "base/console.h"

inline Console& nullConsole(bool verbose = false) {
  static std::FILE* const sink = [] {
    std::FILE* file = std::fopen("/dev/null", "w");
    if (!file) std::abort();
    return file;
  }();
  static Console console(sink, sink);
  console.setVerbose(verbose);
  return console;
}
