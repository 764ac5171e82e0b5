// The farm's engines: GNU parallel here or over ssh, and Slurm's job array with the
// assembling job after it.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "app/farm_assembly.h"
#include "app/farm_process.h"
#include "app/farm_run.h"
#include "app/povray_run.h"
#include "base/parallel_for.h"

namespace fs = std::filesystem;

namespace {

// An empty `hostsFile` means this machine. --colsep splits each line of units.tsv at its tabs, so
// {1} is the unit's number and {3} the picture file to bring back.
std::vector<std::string> parallelArguments(const FarmRequest& r, const std::string& folder,
                                           const std::string& hostsFile, int localJobs) {
  // With --halt never, a failed unit does not stop the others; what is still missing after the
  // retries is found by the assembling step.
  std::vector<std::string> arguments = {"--will-cite", "--retries", "2",          "--halt",
                                        "never",       "--joblog",  "joblog.txt", "--colsep",
                                        "\t",          "-a",        "units.tsv"};
  std::string unit = "exec sh unit.sh {1}";
  if (!hostsFile.empty()) {
    // The three base files are what a unit needs on a remote host: the scene, the script and the
    // table it looks itself up in. --return fetches the picture into the job folder, where
    // assembleFarmJob expects it.
    arguments.insert(arguments.end(),
                     {"--slf", hostsFile, "--jobs", "1", "--basefile", "scene.pov", "--basefile",
                      "unit.sh", "--basefile", "units.tsv", "--return", "{3}", "--cleanup",
                      "--workdir", parallelWorkFolder(folder)});
    // A remote host gets a thread count only when one was asked for, so that otherwise POV-Ray
    // there decides by that host's own cores. The local branch can pass it without a test, as
    // renderWithParallel has replaced 0 by then.
    if (r.threads > 0) unit += " " + std::to_string(r.threads);
  } else {
    arguments.insert(arguments.end(), {"--jobs", std::to_string(localJobs)});
    unit += " " + std::to_string(r.threads);
  }
  arguments.push_back(unit);
  return arguments;
}

// The units that the joblog of GNU parallel says are done.
std::set<int> doneInJoblog(const std::string& path) {
  // A set, because a retried unit can have more than one line in the log and must count once.
  std::set<int> done;
  std::istringstream log(readWhole(path));
  std::string line;
  std::getline(log, line);  // the header
  while (std::getline(log, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t tab = line.find('\t', start);
      // Without another tab, `tab - start` is a huge count, which substr cuts to the rest of the
      // line; the loop then ends.
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Columns 7 and 8 of the joblog are the exit value and the signal, and both must be 0. A line
    // with fewer fields, such as one still being written, does not count.
    if (fields.size() == 8 && fields[6] == "0" && fields[7] == "0") {
      done.insert(std::atoi(fields[0].c_str()));
    }
  }
  return done;
}

// The job id that sbatch --parsable printed ("123" or "123;cluster").
std::string jobId(const std::string& out) {
  return out.substr(0, out.find_first_of(";\n"));
}

}  // namespace

int renderWithParallel(const FarmRequest& r, const FarmJob& job, const std::string& folder,
                       Console& console) {
  const std::optional<std::string> parallel = findOnPath("parallel");
  if (!parallel) {
    console.err(
        "Error: GNU parallel is not installed: no parallel on the PATH (on Debian: apt-get "
        "install parallel).\n");
    return 1;
  }
  const unsigned cores = std::max(1u, usableProcessors());
  FarmRequest local = r;
  int localJobs = 1;
  if (!r.hosts) {
    // Here: as many units at once as the cores hold at their threads each.
    local.threads = r.threads > 0 ? r.threads : cores;
    // With 16 cores and 6 threads each, 2 units run at once; more threads than cores give 0,
    // raised to 1.
    localJobs = static_cast<int>(std::max(1u, cores / local.threads));
  }
  // Made absolute because GNU parallel runs in the job folder, where a relative path would not
  // lead to the hosts file.
  const std::string hostsFile = r.hosts ? fs::absolute(*r.hosts).string() : std::string();
  FarmProgress progress(console, r.progressBar, job.units.size(), job.frames);
  const FarmClock::time_point start = FarmClock::now();
  const ProgramRun run =
      runProgram(*parallel, parallelArguments(local, folder, hostsFile, localJobs), folder,
                 [&] { progress.update(doneInJoblog(folder + "/joblog.txt").size()); });
  // The log is read once more after the run, since units may have ended after the last update.
  progress.update(doneInJoblog(folder + "/joblog.txt").size());
  progress.finish();
  if (!run.started) {
    console.err("Error: Unable to run GNU parallel.\n");
    return 1;
  }
  const double renderSeconds = secondsSince(start);
  // A failing status does not end the run here: GNU parallel also reports failed units that way,
  // and assembleFarmJob decides by the pictures themselves.
  if (run.status != 0) {
    const std::string reason = lastLine(run.err);
    if (!reason.empty()) console.errf("GNU parallel: %s\n", reason.c_str());
  }
  const FarmClock::time_point assembling = FarmClock::now();
  if (const std::optional<std::string> error = assembleFarmJob(folder, job)) {
    console.errf("%s\n", error->c_str());
    return 1;
  }
  if (r.lastLine) {
    console.outf("Wrote %s: %dx%d, %s rendered by GNU parallel in %.1f s, assembled in %.1f s.\n",
                 picturesText(job, r.pictures).c_str(), job.width, job.height,
                 unitsText(job).c_str(), renderSeconds, secondsSince(assembling));
  }
  return 0;
}

// Submits the units as an array, then the assembling job that depends on it. Without waiting it
// returns there and leaves the folder to the jobs; otherwise it watches the files that the scripts
// leave in the folder and takes the result from `assembled`.
int submitToSlurm(const FarmRequest& r, const FarmJob& job, const std::string& folder,
                  FolderGuard& guard, Console& console) {
  const std::optional<std::string> sbatch = findOnPath("sbatch");
  if (!sbatch) {
    console.err(
        "Error: Slurm is not installed here: no sbatch on the PATH (on Debian: apt-get install "
        "slurm-client).\n");
    return 1;
  }
  const std::string count = std::to_string(job.units.size());
  std::vector<std::string> arrayArgs = {"--parsable",        "--array=1-" + count,
                                        "--requeue",         "--job-name=layrender-units",
                                        "--chdir=" + folder, "--output=" + folder + "/unit-%a.log"};
  // The user's options must stand before the script, as sbatch passes any words after it to the
  // script itself.
  arrayArgs.insert(arrayArgs.end(), r.slurmArgs.begin(), r.slurmArgs.end());
  arrayArgs.push_back(folder + "/slurm-unit.sh");
  const ProgramRun array = runProgram(*sbatch, arrayArgs);
  const std::string arrayId = jobId(array.out);
  if (array.status != 0 || arrayId.empty()) {
    console.errf("Error: sbatch refused the units: %s\n", lastLine(array.err).c_str());
    return 1;
  }
  // Written before the assembling job is submitted, so that assemble.sh finds it however soon it
  // starts. A waiting run leaves it out, because it still has to read `assembled` and the logs.
  if (!r.wait && !writeWhole(folder + "/remove-when-assembled", "")) {
    console.errf("Error: Unable to write into \"%s\".\n", folder.c_str());
    return 1;
  }
  // afterok starts the assembly only when every task has succeeded. When one fails,
  // --kill-on-invalid-dep takes the job out of the queue instead of leaving it pending, and the
  // waiting loop below can notice that.
  std::vector<std::string> assembleArgs = {"--parsable",
                                           "--dependency=afterok:" + arrayId,
                                           "--kill-on-invalid-dep=yes",
                                           "--job-name=layrender-assemble",
                                           "--chdir=" + folder,
                                           "--output=" + folder + "/assemble.log"};
  assembleArgs.insert(assembleArgs.end(), r.slurmArgs.begin(), r.slurmArgs.end());
  assembleArgs.push_back(folder + "/assemble.sh");
  const ProgramRun assembly = runProgram(*sbatch, assembleArgs);
  const std::string assemblyId = jobId(assembly.out);
  const std::optional<std::string> scancel = findOnPath("scancel");
  if (assembly.status != 0 || assemblyId.empty()) {
    // Without an assembling job the units' pictures would be of no use, so the array already
    // submitted is cancelled.
    if (scancel) runProgram(*scancel, {arrayId});
    console.errf("Error: sbatch refused the assembling job: %s\n", lastLine(assembly.err).c_str());
    return 1;
  }
  console.outf("Submitted %s as job array %s and the assembling job %s.\n", unitsText(job).c_str(),
               arrayId.c_str(), assemblyId.c_str());
  if (!r.wait) {
    // The jobs still need the folder after this process ends; assemble.sh removes it once the
    // picture is made.
    guard.release();
    console.outf(
        "Job %s writes %s when the units are done (squeue -j %s,%s shows them; the logs are in "
        "%s until then).\n",
        assemblyId.c_str(), picturesText(job).c_str(), arrayId.c_str(), assemblyId.c_str(),
        folder.c_str());
    return 0;
  }

  const std::optional<std::string> squeue = findOnPath("squeue");
  // A signal that ends the wait cancels the jobs, whose folder it removes.
  const std::optional<JobCanceller> canceller =
      scancel ? std::optional<JobCanceller>(std::in_place, r.interruption, *scancel,
                                            std::vector<std::string>{arrayId, assemblyId})
              : std::nullopt;
  FarmProgress progress(console, r.progressBar, job.units.size(), job.frames);
  const FarmClock::time_point start = FarmClock::now();
  const auto doneUnits = [&] {
    std::size_t done = 0;
    for (const FarmUnit& unit : job.units) {
      done += fs::exists(folder + "/unit-" + std::to_string(unit.number) + ".done") ? 1u : 0u;
    }
    return done;
  };
  int gone = 0;
  // assemble.sh writes this file after a failed assembly too, so its presence means that the step
  // is over, not that it succeeded.
  while (!fs::exists(folder + "/assembled")) {
    progress.update(doneUnits());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!squeue) continue;
    const ProgramRun queued =
        runProgram(*squeue, {"-h", "-j", arrayId + "," + assemblyId, "-o", "%i"});
    // Twice gone from the queue without the assembly's word: the jobs ended without it.
    gone = queued.status == 0 && lastLine(queued.out).empty() ? gone + 1 : 0;
    // It takes three empty answers in a row, with half a second of sleep between them; a listed
    // job or a failing squeue sets the count back to 0. This gives `assembled` time to show up
    // after the jobs have left the queue.
    if (gone >= 3) break;
  }
  progress.update(doneUnits());
  progress.finish();
  const double seconds = secondsSince(start);
  const std::string status = readWhole(folder + "/assembled");
  // The file holds the assembler's exit status as plain digits, so a first character of '0' means
  // success, while 1 or 127 does not.
  if (status.empty() || status[0] != '0') {
    std::string why;
    // Names each unit without a .done file, with the last line of its log when there is one. When
    // every unit is done, the fault lies in the assembly, and the last line of its log is given
    // instead.
    for (const FarmUnit& unit : job.units) {
      if (fs::exists(folder + "/unit-" + std::to_string(unit.number) + ".done")) continue;
      const std::string log =
          lastLine(readWhole(folder + "/unit-" + std::to_string(unit.number) + ".log"));
      why += (why.empty() ? "" : "; ") + unitName(unit) + (log.empty() ? "" : ": " + log);
    }
    const std::string assembleLog = lastLine(readWhole(folder + "/assemble.log"));
    console.errf(
        "Error: The Slurm jobs %s and %s ended without the picture%s%s; nothing "
        "written at %s.\n",
        arrayId.c_str(), assemblyId.c_str(), why.empty() ? "" : ", not done: ",
        why.empty() ? (assembleLog.empty() ? "" : (": " + assembleLog).c_str()) : why.c_str(),
        picturesText(job).c_str());
    return 1;
  }
  if (r.lastLine) {
    console.outf("Wrote %s: %dx%d, %s rendered and assembled by Slurm in %.1f s.\n",
                 picturesText(job, r.pictures).c_str(), job.width, job.height,
                 unitsText(job).c_str(), seconds);
  }
  return 0;
}
