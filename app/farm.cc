// The farm's run: the job folder made, the units run by an engine, the pictures assembled.
#include "app/farm.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/farm_assembly.h"
#include "app/farm_process.h"
#include "app/interruption.h"
#include "app/povray_run.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool writeWhole(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  return !file.fail();
}

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Removes the job folder at the end of the run unless released; with an interruption, the
// folder is struck off its list either way.
class FolderGuard {
 public:
  FolderGuard(std::string path, Interruption* interruption)
      : path_(std::move(path)), interruption_(interruption) {}
  ~FolderGuard() {
    if (path_.empty()) return;
    const auto settle = [this] {
      if (remove_) removeQuietly(path_);
    };
    if (interruption_) {
      interruption_->settle(path_, settle);
    } else {
      settle();
    }
  }
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  void release() { remove_ = false; }

 private:
  std::string path_;
  Interruption* interruption_;
  bool remove_ = true;
};

// A new hidden folder in `parent` for the job, or none.
std::optional<std::string> makeJobFolder(const std::string& parent, const std::string& stem) {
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
  if (!r.keepScene) removeQuietly(r.scenePath);
  return !error;
}

// POV-Ray's arguments for every unit: the single render's without its scene, picture and
// threads, which the units give themselves.
std::string unitArguments(const FarmRequest& r) {
  std::string text;
  for (const std::string& argument : r.arguments) {
    if (argument == "-D" || argument.rfind("+I", 0) == 0 || argument.rfind("+O", 0) == 0 ||
        argument.rfind("+WT", 0) == 0) {
      continue;
    }
    text += " " + shellQuoted(argument);
  }
  return text;
}

const char* const kUnitScript =
    "#!/bin/sh\n"
    "# Renders one unit of this farm job, a band or a frame: sh unit.sh NUMBER [THREADS]\n"
    "set -eu\n"
    "threads=${2:-}\n"
    "line=$(awk -F '\\t' -v n=\"$1\" '$1 == n { print $2, $4, $5 }' units.tsv)\n"
    "[ -n \"$line\" ] || { echo \"unit.sh: no unit $1 in units.tsv\" >&2; exit 2; }\n"
    "set -- $line\n"
    "# POV-Ray dies with the engine that started it.\n"
    "guard=\n"
    "command -v setpriv >/dev/null 2>&1 && guard='setpriv --pdeathsig KILL'\n"
    "exec $guard povray -D +Iscene.pov \"+O$1\"%s \"$2\" \"$3\" ${threads:+\"+WT$threads\"}\n";

std::string parallelWorkFolder(const std::string& folder) {
  // The hosts' folder, under their home: named as this job's folder, so that hosts sharing a
  // home keep their jobs apart.
  return ".layrender-farm/" + fs::path(folder).filename().string();
}

std::vector<std::string> parallelArguments(const FarmRequest& r, const std::string& folder,
                                           const std::string& hostsFile, int localJobs) {
  std::vector<std::string> arguments = {"--will-cite", "--retries", "2",          "--halt",
                                        "never",       "--joblog",  "joblog.txt", "--colsep",
                                        "\t",          "-a",        "units.tsv"};
  std::string unit = "exec sh unit.sh {1}";
  if (!hostsFile.empty()) {
    arguments.insert(arguments.end(),
                     {"--slf", hostsFile, "--jobs", "1", "--basefile", "scene.pov", "--basefile",
                      "unit.sh", "--basefile", "units.tsv", "--return", "{3}", "--cleanup",
                      "--workdir", parallelWorkFolder(folder)});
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
  std::set<int> done;
  std::istringstream log(readWhole(path));
  std::string line;
  std::getline(log, line);  // the header
  while (std::getline(log, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() == 8 && fields[6] == "0" && fields[7] == "0") {
      done.insert(std::atoi(fields[0].c_str()));
    }
  }
  return done;
}

// Draws the progress line on the terminal, at most five times a second.
class FarmProgress {
 public:
  FarmProgress(Console& console, bool shown, std::size_t total, bool frames)
      : console_(console), shown_(shown), total_(total), frames_(frames) {}
  void update(std::size_t done) {
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (done == done_ && now - drawn_ < std::chrono::milliseconds(200)) return;
    done_ = done;
    drawn_ = now;
    console_.errf("\r%s\x1b[K",
                  farmProgressLine(done, total_, frames_, secondsSince(start_)).c_str());
    console_.flush();
    drawnOnce_ = true;
  }
  // Ends the progress line, so that what follows starts a line of its own.
  void finish() {
    if (drawnOnce_) console_.err("\n");
    drawnOnce_ = false;
  }
  ~FarmProgress() { finish(); }
  FarmProgress(const FarmProgress&) = delete;
  FarmProgress& operator=(const FarmProgress&) = delete;

 private:
  Console& console_;
  bool shown_;
  std::size_t total_;
  bool frames_;
  std::size_t done_ = static_cast<std::size_t>(-1);
  Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_ = start_;
  bool drawnOnce_ = false;
};

// The pictures as the user named them (`shown`), or as the jobs know them.
std::string picturesText(const FarmJob& job, const std::vector<std::string>& shown = {}) {
  const std::vector<std::string>& pictures = shown.empty() ? job.pictures : shown;
  return job.frames ? std::to_string(pictures.size()) + " frames, " + pictures.front() + " to " +
                          pictures.back()
                    : pictures.front();
}

std::string unitsText(const FarmJob& job) {
  const std::size_t n = job.units.size();
  return std::to_string(n) +
         (job.frames ? (n == 1 ? " frame" : " frames") : (n == 1 ? " band" : " bands"));
}

// The last line of `text` that says something.
std::string lastLine(const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const std::size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end + 1 - (start == std::string::npos ? 0 : start + 1));
}

struct Prepared {
  FarmJob job;
  std::string folder;
};

// Writes the job folder's files: the scene, the description, the units' table and scripts.
std::optional<std::string> writeJobFiles(const FarmRequest& r, const FarmJob& job,
                                         const std::string& folder) {
  if (!placeScene(r, folder)) {
    return "Error: Unable to put the scene into the job folder \"" + folder + "\".";
  }
  char unit[1024];
  std::snprintf(unit, sizeof unit, kUnitScript, unitArguments(r).c_str());
  const std::string threads = r.threads > 0 ? " " + std::to_string(r.threads) : "";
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

int renderWithParallel(const FarmRequest& r, FarmJob& job, const std::string& folder,
                       const std::vector<int>& slots, Console& console) {
  const std::optional<std::string> parallel = findOnPath("parallel");
  if (!parallel) {
    console.err(
        "Error: GNU parallel is not installed: no parallel on the PATH (on Debian: apt-get "
        "install parallel).\n");
    return 1;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  FarmRequest local = r;
  int localJobs = 1;
  if (!r.hosts) {
    // Here: as many units at once as the cores hold at their threads each.
    local.threads = r.threads > 0 ? r.threads : cores;
    localJobs = static_cast<int>(std::max(1u, cores / local.threads));
  }
  (void)slots;
  const std::string hostsFile = r.hosts ? fs::absolute(*r.hosts).string() : std::string();
  FarmProgress progress(console, r.progressBar, job.units.size(), job.frames);
  const Clock::time_point start = Clock::now();
  const ProgramRun run =
      runProgram(*parallel, parallelArguments(local, folder, hostsFile, localJobs), folder,
                 [&] { progress.update(doneInJoblog(folder + "/joblog.txt").size()); });
  progress.update(doneInJoblog(folder + "/joblog.txt").size());
  progress.finish();
  if (!run.started) {
    console.err("Error: Unable to run GNU parallel.\n");
    return 1;
  }
  const double renderSeconds = secondsSince(start);
  if (run.status != 0) {
    const std::string reason = lastLine(run.err);
    if (!reason.empty()) console.errf("GNU parallel: %s\n", reason.c_str());
  }
  const Clock::time_point assembling = Clock::now();
  if (const std::optional<std::string> error = assembleFarmJob(folder, job)) {
    console.errf("%s\n", error->c_str());
    return 1;
  }
  console.outf("Wrote %s: %dx%d, %s rendered by GNU parallel in %.1f s, assembled in %.1f s.\n",
               picturesText(job, r.pictures).c_str(), job.width, job.height, unitsText(job).c_str(),
               renderSeconds, secondsSince(assembling));
  return 0;
}

// The job id that sbatch --parsable printed ("123" or "123;cluster").
std::string jobId(const std::string& out) {
  std::string id = out.substr(0, out.find_first_of(";\n"));
  return id;
}

int submitToSlurm(const FarmRequest& r, FarmJob& job, const std::string& folder, FolderGuard& guard,
                  Console& console) {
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
  arrayArgs.insert(arrayArgs.end(), r.slurmArgs.begin(), r.slurmArgs.end());
  arrayArgs.push_back(folder + "/slurm-unit.sh");
  const ProgramRun array = runProgram(*sbatch, arrayArgs);
  const std::string arrayId = jobId(array.out);
  if (array.status != 0 || arrayId.empty()) {
    console.errf("Error: sbatch refused the units: %s\n", lastLine(array.err).c_str());
    return 1;
  }
  if (!r.wait && !writeWhole(folder + "/remove-when-assembled", "")) {
    console.errf("Error: Unable to write into \"%s\".\n", folder.c_str());
    return 1;
  }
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
    if (scancel) runProgram(*scancel, {arrayId});
    console.errf("Error: sbatch refused the assembling job: %s\n", lastLine(assembly.err).c_str());
    return 1;
  }
  console.outf("Submitted %s as job array %s and the assembling job %s.\n", unitsText(job).c_str(),
               arrayId.c_str(), assemblyId.c_str());
  if (!r.wait) {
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
  const Clock::time_point start = Clock::now();
  const auto doneUnits = [&] {
    std::size_t done = 0;
    for (const FarmUnit& unit : job.units) {
      done += fs::exists(folder + "/unit-" + std::to_string(unit.number) + ".done") ? 1u : 0u;
    }
    return done;
  };
  int gone = 0;
  while (!fs::exists(folder + "/assembled")) {
    progress.update(doneUnits());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!squeue) continue;
    const ProgramRun queued =
        runProgram(*squeue, {"-h", "-j", arrayId + "," + assemblyId, "-o", "%i"});
    // Twice gone from the queue without the assembly's word: the jobs ended without it.
    gone = queued.status == 0 && lastLine(queued.out).empty() ? gone + 1 : 0;
    if (gone >= 3) break;
  }
  progress.update(doneUnits());
  progress.finish();
  const double seconds = secondsSince(start);
  const std::string status = readWhole(folder + "/assembled");
  if (status.empty() || status[0] != '0') {
    std::string why;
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
  console.outf("Wrote %s: %dx%d, %s rendered and assembled by Slurm in %.1f s.\n",
               picturesText(job, r.pictures).c_str(), job.width, job.height, unitsText(job).c_str(),
               seconds);
  return 0;
}

int writeScriptFolder(const FarmRequest& r, const FarmJob& job, const std::string& folder,
                      Console& console) {
  const std::string count = std::to_string(job.units.size());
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

std::string farmProgressLine(std::size_t done, std::size_t total, bool frames, double seconds) {
  std::string line = std::to_string(done) + " of " + std::to_string(total) +
                     (frames ? " frames" : " bands") + " done";
  if (done == total) return line;
  if (done == 0) return line + ", time left not known yet";
  const double left = seconds / static_cast<double>(done) * static_cast<double>(total - done);
  const long whole = std::lround(left);
  char text[64];
  if (whole >= 60) {
    std::snprintf(text, sizeof text, ", %ld min %ld s left", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, ", %ld s left", whole);
  }
  return line + text;
}

int runFarm(const FarmRequest& request, Console& console) {
  // A signal stops the engine and removes the job folder: the caller's interruption, or one
  // of the farm's own while it runs.
  std::optional<Interruption> own;
  FarmRequest r = request;
  if (!r.interruption) r.interruption = &own.emplace();
  FarmJob job;
  job.frames = r.turntable > 0;
  job.width = r.width;
  job.height = r.height;
  for (const std::string& picture : r.pictures) {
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
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    slots = {static_cast<int>(std::max(1u, cores / (r.threads > 0 ? r.threads : cores)))};
  } else {
    slots = {8};  // Slurm or a job folder: no worker count known here
  }
  int workers = 0;
  for (int n : slots) workers += n;
  job.units =
      job.frames ? frameUnits(r.turntable) : bandUnits(r.height, r.bands > 0 ? r.bands : workers);

  const fs::path first(job.pictures.front());
  const std::string parent = r.farmDir ? *r.farmDir : first.parent_path().string();
  std::optional<std::string> folder;
  if (r.engine == FarmEngine::Script) {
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
  FolderGuard guard(r.engine == FarmEngine::Script ? std::string() : *folder, r.interruption);
  if (const std::optional<std::string> error = writeJobFiles(r, job, *folder)) {
    console.errf("%s\n", error->c_str());
    return 1;
  }
  switch (r.engine) {
    case FarmEngine::Parallel:
      return renderWithParallel(r, job, *folder, slots, console);
    case FarmEngine::Slurm:
      return submitToSlurm(r, job, *folder, guard, console);
    case FarmEngine::Script:
      return writeScriptFolder(r, job, *folder, console);
  }
  return 1;
}
