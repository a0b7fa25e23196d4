// Starting a program as a user would and capturing what it prints.
#ifndef TESTS_SUPPORT_PROCESS_RUNNER_H_
#define TESTS_SUPPORT_PROCESS_RUNNER_H_

#include <string>
#include <vector>

struct ProcessResult {
  int exitStatus = -1;  // exit code, or -1 when ended by a signal
  int termSignal = 0;   // the signal that ended it, or 0
  std::string out;      // everything written on standard output
  std::string err;      // everything written on standard error
};

struct ProcessSpec {
  std::string cwd;                    // directory to start in; empty: the test's own
  std::vector<std::string> setEnv;    // "NAME=value" entries added to the environment
  std::vector<std::string> unsetEnv;  // names removed from the environment
  bool withoutArgv0 = false;          // start with an empty argument vector
  int umask = -1;                     // file-creation mask for the child, -1 to inherit
};

/// A started program whose output is still being collected.
struct RunningProcess {
  int pid = -1;
  int outFd = -1;
  int errFd = -1;
};

/// Starts argv[0] (a path) with `argv`, standard input from /dev/null.
RunningProcess startProcess(const std::vector<std::string>& argv, const ProcessSpec& setup = {});
/// Collects the output of a started program and waits for it to end.
ProcessResult finishProcess(RunningProcess& process);
/// Runs argv[0] (a path) with `argv` and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessSpec& setup = {});

/// Path of a program built by this project, e.g. binPath("sfx_stub").
std::string binPath(const std::string& name);

#endif  // TESTS_SUPPORT_PROCESS_RUNNER_H_
