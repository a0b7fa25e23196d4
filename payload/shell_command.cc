// Running one command line through the system shell, in the foreground.
#include "payload/shell_command.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdio>

#include "common/interrupts.h"
#include "payload/leftover_processes.h"

extern char** environ;

namespace {

// Starts the shell with only descriptors 0 to 2, SIGINT and SIGQUIT as they
// were before the launcher ignored them, and the launcher's original mask.
// posix_spawn resets caught signals in the child before it unblocks them, so
// a SIGTERM passed on before the exec cannot land in the launcher's handler.
int spawnShell(pid_t& pid, const std::string& commandLine, const char* shell,
               const struct sigaction& previousInt, const struct sigaction& previousQuit,
               const sigset_t& previousMask) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  if (previousInt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (previousQuit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  int result = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (result == 0) result = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &previousMask);
  if (result == 0) {
    result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (result == 0) {
    char* const argv[] = {const_cast<char*>(shell), const_cast<char*>("-c"),
                          const_cast<char*>(commandLine.c_str()), nullptr};
    result = posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? 0 : -1;
}

// Passes TERM and HUP on to the command while it runs, also one that arrived
// between the start and the registration of its pid.
void forwardInterruptsTo(pid_t pid) {
  setInterruptForwardTarget(pid);
  int pending = pendingInterrupt();
  if (pending == SIGTERM || pending == SIGHUP) kill(pid, pending);
}

int waitForStatus(pid_t pid) {
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // As shells report it, so that a killed command never counts as success.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

int runShellCommand(const std::string& commandLine, const char* shell) {
  // The launcher's own lines must come before the command's output, also
  // when standard output is a pipe or a file.
  std::fflush(stdout);
  std::fflush(stderr);

  sigset_t childBlocked;
  sigset_t previousMask;
  sigemptyset(&childBlocked);
  sigaddset(&childBlocked, SIGCHLD);
  if (sigprocmask(SIG_BLOCK, &childBlocked, &previousMask) != 0) return -1;

  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previousInt;
  struct sigaction previousQuit;
  sigaction(SIGINT, &ignore, &previousInt);
  sigaction(SIGQUIT, &ignore, &previousQuit);

  int status = -1;
  pid_t pid = 0;
  adoptOrphanedDescendants();
  if (spawnShell(pid, commandLine, shell, previousInt, previousQuit, previousMask) == 0) {
    forwardInterruptsTo(pid);
    status = waitForStatus(pid);
    setInterruptForwardTarget(0);
    // A passed-on SIGTERM or SIGHUP may have ended the shell alone; what it
    // ran must not outlive it while the launcher removes the payload's files.
    int pending = pendingInterrupt();
    if (pending == SIGTERM || pending == SIGHUP) stopLeftoverProcesses(pending);
  }

  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGQUIT, &previousQuit, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  return status;
}
