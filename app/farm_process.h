// The farm's engines run as child processes: GNU parallel, sbatch, squeue.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Interruption;

struct ProgramRun {
  bool started = false;  // the program could be run
  int status = -1;       // its exit status, -1 when a signal ended it
  std::string out;       // its standard output
  std::string err;       // its standard error
};

// Runs `program` (a path) with `arguments` and no shell, standard input closed, in `folder`
// (or here when empty), keeping both its output streams; `tick` is called about four times a
// second while it runs. The child leads its own process group and is killed when this
// process dies; with an `interruption`, a signal that ends the run stops its group.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder = {}, const std::function<void()>& tick = {},
                      Interruption* interruption = nullptr);

// While alive, a small process that cancels Slurm's `jobs` (scancel at `scancel`) when a
// signal ends the run: the interruption stops it as it stops a renderer, and it then runs
// scancel before it ends. Without an interruption it does nothing.
class JobCanceller {
 public:
  JobCanceller(Interruption* interruption, const std::string& scancel,
               const std::vector<std::string>& jobs);
  // Ends it without cancelling anything.
  ~JobCanceller();
  JobCanceller(const JobCanceller&) = delete;
  JobCanceller& operator=(const JobCanceller&) = delete;

 private:
  Interruption* interruption_;
  int child_ = -1;
};
