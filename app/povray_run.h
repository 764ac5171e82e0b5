// Running POV-Ray as a child process and reading its console output as it comes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The full path of `program` in the folders of the PATH; none when it is in none of them.
std::optional<std::string> findOnPath(const std::string& program);

struct PovrayExit {
  bool started = false;    // the program could be run
  int status = -1;         // its exit status, -1 when a signal ended it
  int signal = 0;          // the signal that ended it, else 0
  long peakKilobytes = 0;  // its peak resident memory
};

class Interruption;

// Runs `program` with `arguments`, standard input closed and standard output discarded,
// handing each piece of its standard error to `output` as it arrives. It runs as the leader
// of its own process group, which `interruption` stops when a signal ends the run, and it is
// killed if this process dies first.
PovrayExit runPovray(const std::string& program, const std::vector<std::string>& arguments,
                     const std::function<void(std::string_view)>& output,
                     Interruption* interruption = nullptr);
