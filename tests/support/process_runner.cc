// Starting a program as a user would and capturing what it prints.
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// Reads both pipes together, so the child never blocks on a full stderr pipe while only stdout is
// being read. It returns once each pipe has reached end of file or failed.
void drainPipes(int outFd, int errFd, ProcessResult& result) {
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    // Blocks until a pipe has data or its writer has closed. An interrupted poll is retried; any
    // other failure stops collecting.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

RunningProcess startProcess(const std::vector<std::string>& argv, const ProcessSpec& setup) {
  RunningProcess process;
  int outPipe[2], errPipe[2];
  // On failure pid stays -1, which finishProcess turns into an empty result with exitStatus -1.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return process;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return process;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // dup2 clears close-on-exec on descriptors 1 and 2, so only these copies of the pipes survive
    // execve.
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // Exit codes 121 and 127 mark a failed chdir and a failed execve, kept apart from the
    // program's own codes.
    if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(121);
    // Removals come before additions, so a name in both lists ends up set.
    for (const std::string& name : setup.unsetEnv) unsetenv(name.c_str());
    for (const std::string& entry : setup.setEnv) {
      std::string::size_type eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    if (setup.umask >= 0) umask(static_cast<mode_t>(setup.umask));
    std::vector<char*> args;
    // With withoutArgv0 the vector holds only the terminating null, yet argv[0] is still the path
    // that is executed.
    if (!setup.withoutArgv0) {
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execve(argv[0].c_str(), args.data(), environ);
    _exit(127);
  }
  // The parent must close its write ends, or drainPipes would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  process.pid = pid;
  process.outFd = outPipe[0];
  process.errFd = errPipe[0];
  return process;
}

ProcessResult finishProcess(RunningProcess& process) {
  ProcessResult result;
  if (process.pid < 0) return result;
  // Output is drained before waitpid, so a child writing much output is not stuck on a full pipe.
  drainPipes(process.outFd, process.errFd, result);
  int status = 0;
  while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A second call on the same process returns an empty result.
  process.pid = -1;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.termSignal = WTERMSIG(status);
  }
  return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessSpec& setup) {
  RunningProcess process = startProcess(argv, setup);
  return finishProcess(process);
}

std::string binPath(const std::string& name) { return std::string(SFX_BIN_DIR) + "/" + name; }
