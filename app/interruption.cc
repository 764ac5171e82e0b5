// The signal handler writes a byte; the watching thread stops the renderer and cleans up.
#include "app/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr unsigned char kStopWatching = 0;

// The write end of the live Interruption's pipe, or -1. Process-wide because a signal handler
// takes no argument; set before the handlers are installed and cleared after they are gone.
volatile std::sig_atomic_t wakeUp = -1;

// Only what is safe in a handler: the signal's number down the pipe (never blocking: a full
// pipe already holds a signal), errno as it was.
void noteSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (wakeUp >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(wakeUp, &byte, 1);
  }
  errno = saved;
}

}  // namespace

Interruption::Interruption() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;  // without the pipe, signals keep their handling
  ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
  watcher_ = std::thread([this] { watch(); });
  wakeUp = pipe_[1];
  struct sigaction note {};
  note.sa_handler = noteSignal;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  for (int i = 0; i < kInterruptions; ++i) {
    // A signal ignored when the program started (nohup, a background job) stays ignored.
    installed_[i] = ::sigaction(kSignals[i], nullptr, &earlier_[i]) == 0 &&
                    earlier_[i].sa_handler != SIG_IGN &&
                    ::sigaction(kSignals[i], &note, nullptr) == 0;
  }
}

Interruption::~Interruption() {
  if (pipe_[1] < 0) return;
  for (int i = 0; i < kInterruptions; ++i) {
    if (installed_[i]) ::sigaction(kSignals[i], &earlier_[i], nullptr);
  }
  wakeUp = -1;
  // Blocking now: the stop must reach the thread.
  ::fcntl(pipe_[1], F_SETFL, 0);
  const unsigned char stopWatching = kStopWatching;
  while (::write(pipe_[1], &stopWatching, 1) < 0 && errno == EINTR) {
  }
  watcher_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

bool Interruption::make(const std::string& path, const std::function<bool()>& make) {
  const std::lock_guard lock(mutex_);
  if (!make()) return false;
  listed_.push_back(path);
  return true;
}

void Interruption::settle(const std::string& path, const std::function<void()>& settle) {
  const std::lock_guard lock(mutex_);
  settle();
  listed_.erase(std::remove(listed_.begin(), listed_.end(), path), listed_.end());
}

pid_t Interruption::startRenderer(const std::function<pid_t()>& start) {
  const std::lock_guard lock(mutex_);
  renderer_ = start();
  if (renderer_ < 0) renderer_ = 0;
  return renderer_ > 0 ? renderer_ : -1;
}

void Interruption::rendererEnded() {
  const std::lock_guard lock(mutex_);
  renderer_ = 0;
}

void Interruption::finish(const std::function<void()>& publish) {
  const std::lock_guard lock(mutex_);
  publish();
  finished_ = true;
}

void Interruption::watch() {
  for (;;) {
    unsigned char byte = kStopWatching;
    const ssize_t got = ::read(pipe_[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kStopWatching) return;
    stop(byte);
  }
}

void Interruption::stop(int signal) {
  // Held to the end: nothing is made, put in place or started meanwhile.
  const std::lock_guard lock(mutex_);
  if (finished_) return;
  if (renderer_ > 0) {
    ::kill(-renderer_, SIGTERM);
    // A second to end; then it and whatever it started are killed. Whichever thread reaps
    // it, it is gone once waitpid says so or says there is no such child.
    for (int tick = 0; tick < 100; ++tick) {
      int status = 0;
      const pid_t ended = ::waitpid(renderer_, &status, WNOHANG);
      if (ended == renderer_ || (ended < 0 && errno == ECHILD)) break;
      ::usleep(10000);
    }
    ::kill(-renderer_, SIGKILL);
  }
  for (const std::string& path : listed_) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Where a progress bar may be drawn, the line replaces it.
  const char line[] = "\r\x1b[KInterrupted; nothing written.\n";
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const char* text = terminal ? line : line + 4;
  const std::size_t length = sizeof line - 1 - (terminal ? 0 : 4);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
  ::_exit(128 + signal);
}

void enterRendererProcess(pid_t parent) {
  setpgid(0, 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
      std::signal(signal, SIG_DFL);
    }
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
}
