// Running one command line through the system shell, in the foreground.
#ifndef PAYLOAD_SHELL_COMMAND_H_
#define PAYLOAD_SHELL_COMMAND_H_

#include <string>

/// The shell that runs the package's commands.
constexpr const char* kSystemShell = "/bin/sh";

/// Runs `commandLine` with `shell` -c and waits for it, as POSIX system()
/// does: SIGINT and SIGQUIT are ignored and SIGCHLD blocked while waiting,
/// and the command gets their previous dispositions and the caller's signal
/// mask. Standard output is flushed first; the command inherits only
/// descriptors 0 to 2. A SIGTERM or SIGHUP that reaches the launcher while
/// the command runs is passed on to it (see common/interrupts.h).
/// Returns the exit code (0 to 255), 128 + the signal number when the command
/// was ended by a signal, or -1 when no shell could be started or waited for.
int runShellCommand(const std::string& commandLine, const char* shell = kSystemShell);

#endif  // PAYLOAD_SHELL_COMMAND_H_
