// Starting POV-Ray with its standard error on a pipe, and waiting for it with its resource use.
#include "app/povray_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "app/interruption.h"

std::optional<std::string> findOnPath(const std::string& program) {
  // A name with a slash is a path already and is not looked up in the folders, as in a shell.
  if (program.find('/') != std::string::npos) {
    return access(program.c_str(), X_OK) == 0 ? std::optional<std::string>(program) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    // An empty entry before a colon means the current folder. For the last entry `colon` is npos
    // and substr takes all that is left.
    std::string candidate(colon == 0 ? std::string_view(".") : folders.substr(0, colon));
    candidate += '/';
    candidate += program;
    struct stat info {};
    // Folders usually carry the execute permission too, so access alone would accept a folder of
    // that name.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

PovrayExit runPovray(const std::string& program, const std::vector<std::string>& arguments,
                     const std::function<void(std::string_view)>& output,
                     Interruption* interruption) {
  PovrayExit result;
  std::vector<char*> argv;
  // argv only borrows the strings, which outlive the call. It is built before the fork so that the
  // child need not allocate for it.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  // Close-on-exec keeps both pipe ends out of the started program; the copy dup2 makes as its
  // stderr does not inherit the flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  // Taken before the fork, because in the child getpid would return the child's own number.
  const pid_t parent = getpid();
  const auto start = [&] {
    const pid_t forked = fork();
    if (forked == 0) {
      // The child: a renderer the interruption can stop; stdin and stdout on /dev/null,
      // stderr on the pipe.
      enterRendererProcess(parent);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
      }
      dup2(pipeEnds[1], STDERR_FILENO);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, and 127 tells the parent that nothing was started.
      _exit(127);
    }
    // Its own group whichever of the two runs first, so that the group is whole when stopped.
    if (forked > 0) setpgid(forked, forked);
    return forked;
  };
  const pid_t child = interruption ? interruption->startRenderer(start) : start();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  // While this process held a write end, read would never report the end of the output.
  close(pipeEnds[1]);
  char buffer[4096];
  while (true) {
    // The pipe is emptied before the wait: a child blocked on a full pipe would never exit.
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      if (output) output(std::string_view(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  close(pipeEnds[0]);
  int status = 0;
  struct rusage usage {};
  // wait4 also returns this one child's resource use, from which the peak memory comes. A signal
  // handler may interrupt it, so EINTR tries again.
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      if (interruption) interruption->rendererEnded();
      return result;
    }
  }
  if (interruption) interruption->rendererEnded();
  result.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  // Exit and signal exclude each other, so the other field keeps its default.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peakKilobytes = usage.ru_maxrss;
  return result;
}
