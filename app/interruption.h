// A run stopped by SIGINT, SIGTERM or SIGHUP: POV-Ray stopped, the run's files in the making
// removed, one line, and the exit status of the signal.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// While an Interruption lives, SIGINT, SIGTERM and SIGHUP end the program as follows: the
// process group of the renderer it was given is stopped (SIGTERM, then SIGKILL after a
// second), every file and folder it lists is removed, "Interrupted; nothing written." goes to
// standard error and the program exits with 128 and the signal's number (130, 143, 129).
//
// The handler only notes the signal and writes a byte to a pipe; a thread of the Interruption
// waits on that pipe and does the rest, so the run needs to look for no flag, wherever it is
// (reading, converting, or waiting for POV-Ray). A file is listed and put in place under one
// lock, so that the cleanup sees it either in the making or in its place, never half.
//
// One Interruption at a time: a signal handler has no argument, so the pipe it writes to is
// the process's.
class Interruption {
 public:
  static constexpr int kInterruptions = 3;  // SIGINT, SIGTERM, SIGHUP

  Interruption();
  // The signals' earlier handling again.
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // Runs `make`, which makes the file or folder at `path`, and lists `path` when it returns
  // true; what `make` returns. `path` is read once `make` has returned, so that `make` may
  // fill it (a name that mkdtemp chose).
  bool make(const std::string& path, const std::function<bool()>& make);
  // Runs `settle`, which puts the listed `path` in place or removes it, and strikes it off.
  void settle(const std::string& path, const std::function<void()>& settle);
  // Runs `start`, which starts the renderer as the leader of its own process group and returns
  // its process number (or -1), and keeps that number until rendererEnded().
  pid_t startRenderer(const std::function<pid_t()>& start);
  void rendererEnded();
  // Runs `publish`, which puts what the run wrote in place, after which a signal lets the run
  // finish: what it wrote stays written.
  void finish(const std::function<void()>& publish);

 private:
  void watch();
  void stop(int signal);

  std::recursive_mutex mutex_;
  std::vector<std::string> listed_;
  pid_t renderer_ = 0;
  bool finished_ = false;
  int pipe_[2] = {-1, -1};
  // How SIGINT, SIGTERM and SIGHUP were handled before, and whether each is handled here.
  struct sigaction earlier_[kInterruptions] = {};
  bool installed_[kInterruptions] = {};
  std::thread watcher_;
};

// In a child just forked to run a renderer: makes it the leader of its own process group
// (which the interruption stops), gives back the signals' default handling (those ignored
// stay ignored) and has it killed when `parent` dies, also when it died before this call (the
// child then ends with 127). Only async-signal-safe calls, as a child of a threaded process
// must make.
void enterRendererProcess(pid_t parent);
