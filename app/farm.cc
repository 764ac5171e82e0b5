// The farm's run: the units planned, the job folder made and filled, an engine run (or the
// folder left to run by hand).
#include "app/farm.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/farm_run.h"
#include "app/interruption.h"
#include "base/parallel_for.h"

namespace fs = std::filesystem;

namespace {

// A new hidden folder in `parent` for the job, or none.
std::optional<std::string> makeJobFolder(const std::string& parent, const std::string& stem) {
  // mkdtemp needs a name ending in six X's and writes its own characters over them in place, so
  // the string is also the result. Parent "out" and stem "chip.png" give the absolute path of
  // out/.chip.png.farm- plus six characters; an empty parent means the current folder.
  std::string pattern =
      (fs::absolute(parent.empty() ? "." : parent) / ("." + stem + ".farm-XXXXXX"))
          .lexically_normal()
          .string();
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return pattern;
}

// The scene moved (or copied, when it is kept or lies on another file system) into the folder.
bool placeScene(const FarmRequest& r, const std::string& folder) {
  const std::string to = folder + "/scene.pov";
  std::error_code error;
  // A rename is tried only when the scene need not stay, and it fails across file systems. The
  // hard link, which shares the data without copying, fails there too, which leaves the copy as
  // the last resort.
  if (!r.keepScene) {
    fs::rename(r.scenePath, to, error);
    if (!error) return true;
  }
  error.clear();
  fs::create_hard_link(r.scenePath, to, error);
  if (error) {
    error.clear();
    fs::copy_file(r.scenePath, to, error);
  }
  // Runs even when the copy failed, since the scene was not to stay; `error` still carries the
  // failure to the caller.
  if (!r.keepScene) removeQuietly(r.scenePath);
  return !error;
}

// POV-Ray's arguments for every unit: the single render's without its scene, picture and
// threads, which the units give themselves.
std::string unitArguments(const FarmRequest& r) {
  std::string text;
  for (const std::string& argument : r.arguments) {
    // unit.sh gives its own -D, +I, +O and +WT. -D is matched whole, the others by their
    // beginning: of -D +Iout.pov +W800 +H600 +WT4 only +W800 and +H600 remain. The space before
    // each lets the text directly follow "+O$1" in the script.
    if (argument == "-D" || argument.rfind("+I", 0) == 0 || argument.rfind("+O", 0) == 0 ||
        argument.rfind("+WT", 0) == 0) {
      continue;
    }
    text += " " + shellQuoted(argument);
  }
  return text;
}

// unit.sh: one unit by its number, with POV-Ray's `arguments` for every unit.
std::string unitScript(const std::string& arguments) {
  // The thread count is saved before `set -- $line` replaces the script's parameters with columns
  // 2, 4 and 5 of the table. $line is unquoted so that the shell splits it, so those columns must
  // hold no blanks. Through exec, POV-Ray's exit status becomes the script's.
  return "#!/bin/sh\n"
         "# Renders one unit of this farm job, a band or a frame: sh unit.sh NUMBER [THREADS]\n"
         "set -eu\n"
         "threads=${2:-}\n"
         "line=$(awk -F '\\t' -v n=\"$1\" '$1 == n { print $2, $4, $5 }' units.tsv)\n"
         "[ -n \"$line\" ] || { echo \"unit.sh: no unit $1 in units.tsv\" >&2; exit 2; }\n"
         "set -- $line\n"
         "# POV-Ray dies with the engine that started it.\n"
         "guard=\n"
         "command -v setpriv >/dev/null 2>&1 && guard='setpriv --pdeathsig KILL'\n"
         "exec $guard povray -D +Iscene.pov \"+O$1\"" +
         arguments + " \"$2\" \"$3\" ${threads:+\"+WT$threads\"}\n";
}

// Writes the job folder's files: the scene, the description, the units' table and scripts.
std::optional<std::string> writeJobFiles(const FarmRequest& r, const FarmJob& job,
                                         const std::string& folder) {
  if (!placeScene(r, folder)) {
    return "Error: Unable to put the scene into the job folder \"" + folder + "\".";
  }
  const std::string unit = unitScript(unitArguments(r));
  // A count of 0 adds no word, so unit.sh finds $2 empty and leaves out +WT; a count of 4 becomes
  // " 4" and then +WT4.
  const std::string threads = r.threads > 0 ? " " + std::to_string(r.threads) : "";
  // The .done file appears only after a successful render; submitToSlurm counts these files and
  // names the units that lack one. Two failed tries exit with 1, which keeps the afterok
  // assembling job from starting.
  const std::string slurmUnit =
      "#!/bin/sh\n"
      "# One task of the Slurm job array: its unit rendered, once more when it fails.\n"
      "n=$SLURM_ARRAY_TASK_ID\n"
      "if sh unit.sh \"$n\"" +
      threads + " || { echo \"Unit $n failed; once more.\" >&2; sh unit.sh \"$n\"" + threads +
      "; }; then\n"
      "  touch \"unit-$n.done\"\n"
      "else\n"
      "  exit 1\n"
      "fi\n";
  // Slurm may run a batch script as a copy in its own spool directory, where $0 does not lead to
  // the job folder; the test for farm.txt notices this and the written path is used. The status is
  // stored before any removal because a waiting submitToSlurm reads it. Removal needs both status
  // 0 and the marker file.
  const std::string assemble =
      "#!/bin/sh\n"
      "# The assembling step: the units' pictures made into the picture.\n"
      "cd \"$(dirname \"$0\")\" 2>/dev/null || true\n"
      "[ -f farm.txt ] || cd " +
      shellQuoted(folder) + "\n" + shellQuoted(r.assembler) +
      " .\n"
      "status=$?\n"
      "echo $status > assembled\n"
      "if [ $status -eq 0 ] && [ -f remove-when-assembled ]; then rm -rf " +
      shellQuoted(folder) +
      "; fi\n"
      "exit $status\n";
  const std::vector<std::pair<std::string, std::string>> files = {{"farm.txt", jobDescription(job)},
                                                                  {"units.tsv", unitTable(job)},
                                                                  {"unit.sh", unit},
                                                                  {"slurm-unit.sh", slurmUnit},
                                                                  {"assemble.sh", assemble}};
  for (const auto& [name, text] : files) {
    if (!writeWhole(folder + "/" + name, text)) {
      return "Error: Unable to write \"" + folder + "/" + name + "\": " + std::strerror(errno) +
             ".";
    }
  }
  return std::nullopt;
}

int writeScriptFolder(const FarmRequest& r, const FarmJob& job, const std::string& folder,
                      Console& console) {
  const std::string count = std::to_string(job.units.size());
  // The hosts file is made absolute before the cd, as a relative path would not hold in the job
  // folder. `|| true` keeps set -e from ending the script after a failed unit, so assemble.sh
  // still runs and names what is missing.
  const std::string runParallel =
      "#!/bin/sh\n"
      "# Renders this job with GNU parallel, here or on the hosts of an sshlogin file, then\n"
      "# assembles the picture:  sh run-parallel.sh [HOSTS-FILE]\n"
      "set -eu\n"
      "hosts=${1:+$(realpath \"$1\")}\n"
      "cd \"$(dirname \"$0\")\"\n"
      "if [ -n \"$hosts\" ]; then\n"
      "  parallel --will-cite --retries 2 --halt never --joblog joblog.txt --colsep '\\t' "
      "-a units.tsv --slf \"$hosts\" --jobs 1 --basefile scene.pov --basefile unit.sh "
      "--basefile units.tsv --return {3} --cleanup --workdir " +
      shellQuoted(parallelWorkFolder(folder)) + " exec sh unit.sh {1}" +
      (r.threads > 0 ? " " + std::to_string(r.threads) : "") +
      " || true\n"
      "else\n"
      "  parallel --will-cite --retries 2 --halt never --joblog joblog.txt --colsep '\\t' "
      "-a units.tsv --jobs 1 exec sh unit.sh {1}" +
      (r.threads > 0 ? " " + std::to_string(r.threads) : "") +
      " || true\n"
      "fi\n"
      "exec sh assemble.sh\n";
  // The task numbers, 1 to the number of units, are the unit numbers that unit.sh looks up in
  // units.tsv. `${array%%;*}` cuts off the cluster name that --parsable may add, leaving the bare
  // id for the dependency.
  const std::string runSlurm =
      "#!/bin/sh\n"
      "# Submits this job to Slurm: the units as one job array, then the assembling job that\n"
      "# waits for them:  sh run-slurm.sh [SBATCH OPTIONS...]\n"
      "set -eu\n"
      "cd \"$(dirname \"$0\")\"\n"
      "here=$(pwd)\n"
      "array=$(sbatch --parsable --array=1-" +
      count +
      " --requeue --job-name=layrender-units --chdir=\"$here\" --output=\"$here/unit-%a.log\" "
      "\"$@\" slurm-unit.sh)\n"
      "array=${array%%;*}\n"
      "last=$(sbatch --parsable --dependency=afterok:$array --kill-on-invalid-dep=yes "
      "--job-name=layrender-assemble --chdir=\"$here\" --output=\"$here/assemble.log\" \"$@\" "
      "assemble.sh)\n"
      "echo \"Submitted the units as job array $array and the assembling job ${last%%;*}.\"\n";
  for (const auto& [name, text] :
       {std::pair{"run-parallel.sh", runParallel}, std::pair{"run-slurm.sh", runSlurm}}) {
    if (!writeWhole(folder + "/" + name, text)) {
      console.errf("Error: Unable to write \"%s/%s\".\n", folder.c_str(), name);
      return 1;
    }
  }
  console.outf(
      "Wrote the job folder %s: %s of scene.pov. To render it and assemble %s:\n"
      "  sh %s/run-parallel.sh [HOSTS-FILE]    (GNU parallel, here or on the hosts)\n"
      "  sh %s/run-slurm.sh [SBATCH OPTIONS]   (Slurm, from a machine that sees the folder)\n",
      folder.c_str(), unitsText(job).c_str(), picturesText(job).c_str(), folder.c_str(),
      folder.c_str());
  return 0;
}

}  // namespace

int runFarm(const FarmRequest& request, Console& console) {
  // A signal stops the engine and removes the job folder: the caller's interruption, or one
  // of the farm's own while it runs.
  std::optional<Interruption> own;
  FarmRequest r = request;
  // `own` is declared ahead of `guard` and so destroyed after it, which keeps the pointer handed
  // to the guard valid.
  if (!r.interruption) r.interruption = &own.emplace();
  FarmJob job;
  job.frames = r.turntable > 0;
  job.width = r.width;
  job.height = r.height;
  for (const std::string& picture : r.pictures) {
    // Absolute, because the assembling step can run with the job folder as its working folder.
    job.pictures.push_back(fs::absolute(picture).lexically_normal().string());
  }
  std::vector<int> slots{1};
  if (r.hosts) {
    std::string error;
    const std::string text = readWhole(*r.hosts);
    std::optional<std::vector<int>> read = hostSlots(text, error);
    if (!read) {
      console.errf("Error: The hosts file \"%s\" %s.\n", r.hosts->c_str(),
                   text.empty() && !fs::exists(*r.hosts) ? "cannot be read" : error.c_str());
      removeQuietly(r.keepScene ? std::string() : r.scenePath);
      return 1;
    }
    slots = *read;
  } else if (r.engine == FarmEngine::Parallel) {
    const unsigned cores = std::max(1u, usableProcessors());
    // The same sum as in renderWithParallel, so a still gets one band for each job run at once: 16
    // cores at 4 threads give 4 workers, at 0 threads 16 / 16 = 1, and at 32 threads 0, raised to
    // 1.
    slots = {static_cast<int>(std::max(1u, cores / (r.threads > 0 ? r.threads : cores)))};
  } else {
    slots = {8};  // Slurm or a job folder: no worker count known here
  }
  int workers = 0;
  for (int n : slots) workers += n;
  job.units =
      job.frames ? frameUnits(r.turntable) : bandUnits(r.height, r.bands > 0 ? r.bands : workers);

  const fs::path first(job.pictures.front());
  // By default the job folder lies beside the first picture, usually on the same file system, so
  // assembleFrames can rename frames into place. `pictures` must not be empty.
  const std::string parent = r.farmDir ? *r.farmDir : first.parent_path().string();
  std::optional<std::string> folder;
  if (r.engine == FarmEngine::Script) {
    // For out/chip.png the default is out/chip.farm. A folder that exists but is empty is
    // accepted, and create_directories reports no error for it.
    folder =
        fs::absolute(r.farmDir ? *r.farmDir
                               : (first.parent_path() / (first.stem().string() + ".farm")).string())
            .lexically_normal()
            .string();
    std::error_code error;
    if (fs::exists(*folder, error) && !fs::is_empty(*folder, error)) {
      console.errf(
          "Error: The job folder \"%s\" exists and is not empty; give another (--farm-dir).\n",
          folder->c_str());
      // Until writeJobFiles takes the scene over, it still lies at its own path, so an early
      // return has to remove it here.
      if (!r.keepScene) removeQuietly(r.scenePath);
      return 1;
    }
    fs::create_directories(*folder, error);
    if (error) {
      console.errf("Error: Unable to make the job folder \"%s\": %s.\n", folder->c_str(),
                   error.message().c_str());
      if (!r.keepScene) removeQuietly(r.scenePath);
      return 1;
    }
  } else {
    std::string made;
    const auto create = [&] {
      const std::optional<std::string> path = makeJobFolder(parent, first.filename().string());
      if (path) made = *path;
      return path.has_value();
    };
    if (r.interruption ? r.interruption->make(made, create) : create()) folder = made;
    if (!folder) {
      console.errf("Error: Unable to make a job folder in \"%s\": %s.\n",
                   parent.empty() ? "." : parent.c_str(), std::strerror(errno));
      if (!r.keepScene) removeQuietly(r.scenePath);
      return 1;
    }
  }
  // A script folder is the result itself, so the guard gets no folder for it. For the other
  // engines it is set up before the first file is written, and submitToSlurm releases it when the
  // jobs outlive this run.
  FolderGuard guard(r.engine == FarmEngine::Script ? std::string() : *folder, r.interruption);
  if (const std::optional<std::string> error = writeJobFiles(r, job, *folder)) {
    console.errf("%s\n", error->c_str());
    return 1;
  }
  switch (r.engine) {
    case FarmEngine::Parallel:
      return renderWithParallel(r, job, *folder, console);
    case FarmEngine::Slurm:
      return submitToSlurm(r, job, *folder, guard, console);
    case FarmEngine::Script:
      return writeScriptFolder(r, job, *folder, console);
  }
  return 1;
}
