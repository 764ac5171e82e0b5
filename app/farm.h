// Rendering a picture's scene on a farm: GNU parallel (here or over ssh), Slurm, or a job
// folder to submit by hand; the units' pictures assembled into exactly the single render's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/farm_plan.h"
#include "base/console.h"

class Interruption;

// What the picture command hands to the farm once the scene is written.
struct FarmRequest {
  FarmEngine engine = FarmEngine::Parallel;
  int bands = 0;                       // a still's bands; 0: one per worker
  std::optional<std::string> hosts;    // GNU parallel's sshlogin file; none: this machine
  std::vector<std::string> slurmArgs;  // sbatch's options, word by word
  bool wait = true;                    // Slurm: wait for the picture
  std::optional<std::string> farmDir;  // the folder the jobs share (default: OUT's)
  std::string scenePath;               // the written scene
  bool keepScene = false;              // the scene stays where it is (else it is moved)
  std::string povray = "povray";       // POV-Ray here
  std::vector<std::string> arguments;  // POV-Ray's arguments for a single render
  int width = 0;
  int height = 0;
  int turntable = 0;                  // frames; 0 for a still
  unsigned threads = 0;               // POV-Ray's threads per unit; 0: every core
  std::vector<std::string> pictures;  // where the pictures go
  std::string assembler;              // layrender-assemble, as the jobs run it
  bool progressBar = false;           // progress on the terminal
  bool lastLine = true;               // say what was written (not when the caller goes on)
  // With an interruption, a signal that ends the run stops GNU parallel and removes the job
  // folder (but for a job folder written to keep).
  Interruption* interruption = nullptr;
};

// Renders and assembles, or (script) writes the job folder; messages on the console. Returns
// the exit status: 0 after the pictures (or the job folder, or the jobs submitted), 1 after
// an error, which leaves nothing at the pictures' paths.
int runFarm(const FarmRequest& request, Console& console);

// The farm's progress line: "3 of 8 bands done, 1 min 20 s left".
std::string farmProgressLine(std::size_t done, std::size_t total, bool frames, double seconds);
