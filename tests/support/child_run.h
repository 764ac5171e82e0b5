// A program run as a child of the test, so that the test can signal it while it runs and see
// what it leaves: its stderr kept in a file, its stdout on a pipe the test may leave unread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ChildRun {
 public:
  // Starts `argv` (argv[0] a path) with stdin on /dev/null and stderr in `errFile`; stdout on
  // a pipe that nobody reads when `blockOutput` (the child stops once it fills), else on
  // /dev/null. `path`, when given, is its PATH.
  ChildRun(const std::vector<std::string>& argv, const std::string& errFile, bool blockOutput,
           const std::optional<std::string>& path = std::nullopt)
      : errFile_(errFile) {
    int ends[2] = {-1, -1};
    if (blockOutput && ::pipe(ends) != 0) return;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(blockOutput ? ends[1] : null, STDOUT_FILENO);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, STDERR_FILENO);
      if (path) ::setenv("PATH", path->c_str(), 1);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    if (blockOutput) {
      ::close(ends[1]);
      output_ = ends[0];
    }
  }
  ~ChildRun() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) const { ::kill(pid_, number); }

  // Its exit status, or minus the signal that killed it, once it has ended within `seconds`;
  // none while it still runs then.
  std::optional<int> wait(double seconds) {
    if (status_) return status_;
    if (!until([this] { return reap(); }, seconds)) return std::nullopt;
    return status_;
  }

  std::string err() const {
    std::ifstream in(errFile_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Whether `ready` holds within `seconds`, asked every millisecond.
  static bool until(const std::function<bool()>& ready, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The processes whose parent is `parent`, from /proc.
  static std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      long ppid = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent &&
          state != 'Z') {
        children.push_back(static_cast<pid_t>(std::stol(name)));
      }
    }
    return children;
  }

  // Whether any process, a zombie aside, is still in process group `group`.
  static bool groupAlive(pid_t group) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      long ppid = 0, pgrp = 0;
      if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 &&
          pgrp == group && state != 'Z' && state != 'X') {
        return true;
      }
    }
    return false;
  }

 private:
  bool reap() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return true;
  }

  std::string errFile_;
  pid_t pid_ = -1;
  int output_ = -1;
  std::optional<int> status_;
};
