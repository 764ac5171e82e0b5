// The farm's engines run as child processes: GNU parallel, sbatch, squeue.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
  bool started = false;  // the program could be run
  int status = -1;       // its exit status, -1 when a signal ended it
  std::string out;       // its standard output
  std::string err;       // its standard error
};

// Runs `program` (a path) with `arguments` and no shell, standard input closed, in `folder`
// (or here when empty), keeping both its output streams; `tick` is called about four times a
// second while it runs. An interrupt or termination of this process reaches the child only,
// so that the caller can clean up after it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder = {}, const std::function<void()>& tick = {});
