// Running a command line in the shell and keeping what it prints, for end-to-end tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

struct Shell {
  int status;
  std::string out;
  std::string err;
};

// Runs `command` with no standard input; its output and errors go through files in `dir`.
inline Shell shell(const std::string& command, const TempDir& dir) {
  const std::string out = dir.path("shell.out");
  const std::string err = dir.path("shell.err");
  const int status = std::system((command + " > " + out + " 2> " + err + " < /dev/null").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::read(out), TempDir::read(err)};
}
