// A child process with both output streams on pipes, read by poll while it runs.
#include "app/farm_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/interruption.h"

// Runs child processes, each in a process group of its own, and tells the interruption, if there
// is one, when they start and end. runProgram forks with a pipe on each output stream, gathers
// both until they close, and only then waits for the exit status. JobCanceller instead keeps a
// sleeping shell beside the run, which calls scancel when it gets SIGTERM and is killed outright
// when the object goes. With an interruption, both fork inside startRenderer and call
// rendererEnded afterwards, even when the fork failed.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::function<void()>& tick,
                      Interruption* interruption) {
  ProgramRun result;
  std::vector<char*> argv;
  // The pointers borrow the callers' strings, which outlive the exec; execv doesn't write to them.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int outPipe[2];
  int errPipe[2];
  // The pipes' own descriptors close at exec, while the copies made by dup2 stay open, so the
  // program sees the pipes only as its output streams.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  const pid_t parent = getpid();
  const auto start = [&] {
    const pid_t forked = fork();
    if (forked == 0) {
      // The child: a renderer the interruption can stop; its streams on the pipes.
      enterRendererProcess(parent);
      const int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, STDIN_FILENO);
      dup2(outPipe[1], STDOUT_FILENO);
      dup2(errPipe[1], STDERR_FILENO);
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    // Its own group whichever of the two runs first.
    if (forked > 0) setpgid(forked, forked);
    return forked;
  };
  const pid_t child = interruption ? interruption->startRenderer(start) : start();
  // The parent must drop its write ends, or the reads below would never meet the end of the
  // streams.
  close(outPipe[1]);
  close(errPipe[1]);
  if (child < 0) {
    if (interruption) interruption->rendererEnded();
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  pollfd ends[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    // The timeout lets `tick` run while the child is silent; output wakes the loop sooner.
    const int ready = poll(ends, 2, 250);
    if (tick) tick();
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || (ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(ends[i].fd);
        // poll skips a negative descriptor, so the other stream can go on alone.
        ends[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& end : ends) {
    if (end.fd >= 0) close(end.fd);
  }
  int status = 0;
  bool waited = true;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      waited = false;
      break;
    }
  }
  if (interruption) interruption->rendererEnded();
  if (!waited) return result;
  // The child exits with 127 when the folder or the program fails, so a program that itself ends
  // with 127 also counts as not started.
  result.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

JobCanceller::JobCanceller(Interruption* interruption, const std::string& scancel,
                           const std::vector<std::string>& jobs)
    : interruption_(interruption) {
  if (!interruption_) return;
  // sh -c SCRIPT SCANCEL JOB...: the script sees scancel as $0 and the jobs as $@.
  std::vector<std::string> words = {
      "sh", "-c", "trap '\"$0\" \"$@\"; exit 0' TERM; while :; do sleep 1; done", scancel};
  words.insert(words.end(), jobs.begin(), jobs.end());
  std::vector<char*> argv;
  // The pointers are taken once `words` is complete, because adding to it could move the strings.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  child_ = interruption_->startRenderer([&] {
    const pid_t forked = fork();
    if (forked == 0) {
      setpgid(0, 0);
      // A shell can't trap a signal that was ignored when it started, so SIGTERM goes back to its
      // default first. SIGINT stays ignored across the exec.
      std::signal(SIGTERM, SIG_DFL);
      std::signal(SIGINT, SIG_IGN);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before the prctl call, no death signal will come; a changed parent id
      // shows that.
      if (getppid() != parent) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execv("/bin/sh", argv.data());
      _exit(127);
    }
    if (forked > 0) setpgid(forked, forked);
    return forked;
  });
}

JobCanceller::~JobCanceller() {
  if (!interruption_) return;
  if (child_ > 0) {
    // The negative id reaches the whole group, with the shell's sleep. SIGKILL can't be trapped,
    // so scancel doesn't run.
    kill(-child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  interruption_->rendererEnded();
}
