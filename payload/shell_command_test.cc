// Tests for running a command line through the shell as system() does.
#include "payload/shell_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/interrupts.h"

namespace {

// A launcher stand-in: `body` runs in a forked process whose standard input
// and output are pipes held by the test, so signals and buffering can be
// tried without disturbing the test process.
struct Child {
  pid_t pid = -1;
  int input = -1;   // the child's standard input (write end)
  int output = -1;  // the child's standard output (read end)
};

Child startChild(const std::function<int()>& body) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  std::fflush(nullptr);  // nothing buffered here may reappear in the child
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    int code = body();
    std::fflush(stdout);
    _exit(code);
  }
  close(in[0]);
  close(out[1]);
  child.input = in[1];
  child.output = out[0];
  return child;
}

// Only a guard against hanging when the code under test is broken; no
// result depends on it.
constexpr int kWatchdogMs = 60000;

// Reads up to a line end (`untilNewline`) or the end of the output.
std::string readOutput(int fd, bool untilNewline) {
  std::string text;
  char c;
  while (true) {
    struct pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, kWatchdogMs) <= 0) break;
    if (read(fd, &c, 1) != 1) break;
    text += c;
    if (untilNewline && c == '\n') break;
  }
  return text;
}

// Releases the child's input, collects the rest of its output and its wait
// status.
std::string finish(Child& child, int& waitStatus) {
  close(child.input);
  std::string rest = readOutput(child.output, false);
  close(child.output);
  waitpid(child.pid, &waitStatus, 0);
  return rest;
}

TEST(RunShellCommand, MapsStatuses) {
  struct Case {
    const char* command;
    int status;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
      {"/nonexistent/tool", 127},
  };
  for (const Case& c : cases) EXPECT_EQ(runShellCommand(c.command), c.status) << c.command;
  EXPECT_EQ(runShellCommand("exit 0", "/nonexistent/sh"), -1);
}

// The command gets SIGINT as the launcher had it (not the ignoring the
// launcher does while it waits), and the launcher gets its own state back.
TEST(RunShellCommand, GivesTheCommandThePreviousSignalStateAndRestoresIt) {
  struct sigaction previous;
  for (auto disposition : {SIG_DFL, SIG_IGN}) {
    struct sigaction action = {};
    action.sa_handler = disposition;
    sigaction(SIGINT, &action, &previous);
    int status = runShellCommand("kill -INT $$; exit 4");
    struct sigaction after;
    sigaction(SIGINT, &previous, &after);
    EXPECT_EQ(status, disposition == SIG_DFL ? 128 + SIGINT : 4);
    EXPECT_EQ(after.sa_handler, disposition);
  }
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGCHLD));
}

TEST(RunShellCommand, CommandInheritsOnlyStandardDescriptors) {
  int inheritable = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(inheritable, 0);
  ASSERT_EQ(dup2(inheritable, 50), 50);
  testing::internal::CaptureStdout();
  // ls lists the descriptors of the shell that runs it.
  int status = runShellCommand("ls /proc/$$/fd; true");
  std::string listed = testing::internal::GetCapturedStdout();
  close(50);
  close(inheritable);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listed, "0\n1\n2\n");
}

TEST(RunShellCommand, FlushesStandardOutputBeforeTheCommandStarts) {
  Child child = startChild([] {
    std::printf("launcher;");
    int status = runShellCommand("printf 'command;'");
    std::printf("status %d", status);
    return 0;
  });
  ASSERT_GT(child.pid, 0);
  int waitStatus = 0;
  EXPECT_EQ(finish(child, waitStatus), "launcher;command;status 0");
  EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
}

TEST(RunShellCommand, PassesTermAndHupOnToTheRunningCommand) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    Child child = startChild([] {
      installInterruptHandlers();
      // The command ends only by a signal or when the test lets go of it.
      int status = runShellCommand("echo $$; exec cat >/dev/null");
      std::printf("status %d pending %d\n", status, pendingInterrupt());
      return 0;
    });
    ASSERT_GT(child.pid, 0);
    std::string pidLine = readOutput(child.output, true);
    ASSERT_FALSE(pidLine.empty());
    kill(child.pid, signalNumber);
    // The command's input stays open until the report is in: only the
    // signal can have ended it.
    std::string report = readOutput(child.output, true);
    int waitStatus = 0;
    finish(child, waitStatus);
    EXPECT_EQ(report, "status " + std::to_string(128 + signalNumber) + " pending " +
                          std::to_string(signalNumber) + "\n")
        << "signal " << signalNumber;
    EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
  }
}

// A SIGTERM that the launcher received before it knew the command's pid
// (here: before the command started at all) still reaches the command.
TEST(RunShellCommand, PassesOnTermRecordedBeforeTheCommandWasKnown) {
  Child child = startChild([] {
    installInterruptHandlers();
    raise(SIGTERM);
    int status = runShellCommand("exec cat >/dev/null");
    std::printf("status %d\n", status);
    return 0;
  });
  ASSERT_GT(child.pid, 0);
  std::string report = readOutput(child.output, true);
  int waitStatus = 0;
  finish(child, waitStatus);
  EXPECT_EQ(report, "status 143\n");
}

// The terminal's SIGINT and SIGQUIT are meant for the command: the launcher
// ignores them while it waits and goes on when the command has ended.
TEST(RunShellCommand, LauncherIgnoresIntAndQuitWhileTheCommandRuns) {
  for (int signalNumber : {SIGINT, SIGQUIT}) {
    Child child = startChild([] {
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
      int status = runShellCommand("echo $$; read line; echo \"got $line\"; exit 7");
      struct sigaction now;
      sigaction(SIGINT, nullptr, &now);
      std::printf("status %d restored %d\n", status, now.sa_handler == SIG_DFL);
      return 0;
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_FALSE(readOutput(child.output, true).empty());
    kill(child.pid, signalNumber);
    ASSERT_EQ(write(child.input, "go\n", 3), 3);
    int waitStatus = 0;
    EXPECT_EQ(finish(child, waitStatus), "got go\nstatus 7 restored 1\n")
        << "signal " << signalNumber;
    EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
  }
}

}  // namespace
