// Signals that reach the launcher before and while the payload runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/package_run.h"
#include "workarea/remove_tree.h"

namespace {

// Reads everything from `path` (a FIFO) until its writer closes it.
void drainFifo(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char buffer[65536];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
}

bool processAlive(int pid) { return kill(pid, 0) == 0; }

TEST_F(PackageRun, SignalBeforeThePayloadStopsTheRunAndCleansUp) {
  buildStandard("fwtool");
  const std::string marker = scratch_.at("payload-ran");
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    std::string out = scratch_.at("out" + std::to_string(signalNumber));
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // The launcher blocks on the archive copy, a FIFO here, until the test
    // reads it: the signal arrives while the run is in progress.
    ASSERT_EQ(mkfifo((out + "/archive.zip").c_str(), 0644), 0);
    RunningProcess launcher =
        startProcess({package_, "--sfx-extract-dir", out}, ProcessSpec{home_, {}, {}, false, -1});
    ASSERT_TRUE(waitForPath(out + "/fwpkg-dir"));
    ASSERT_EQ(kill(launcher.pid, signalNumber), 0);
    drainFifo(out + "/archive.zip");
    ProcessResult result = finishProcess(launcher);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.exitStatus, 128 + signalNumber);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(listDir(out).empty()) << signalNumber;
  }
  expectNoTempDirLeft();
}

class PayloadInterruption : public PackageRun {
 protected:
  // The payload tool records its process id, starts a long child and waits.
  void SetUp() override {
    PackageRun::SetUp();
    PackageSpec setup;
    setup.files = {{"fwtool",
                   "#!/bin/sh\n"
                   "echo $$ > \"$FWTOOL_PIDS/tool\"\n"
                   "sleep 600 &\n"
                   "echo $! > \"$FWTOOL_PIDS/child\"\n"
                   "wait\n"
                   "echo finished\n",
                   0755}};
    setup.mainCommand = "fwtool";
    build(setup);
    pids_ = scratch_.at("pids");
    ASSERT_EQ(mkdir(pids_.c_str(), 0755), 0);
  }
  RunningProcess start() {
    ProcessSpec setup;
    setup.cwd = home_;
    setup.setEnv = {"FWTOOL_PIDS=" + pids_};
    RunningProcess launcher = startProcess({package_}, setup);
    EXPECT_TRUE(waitForPath(pids_ + "/child"));
    return launcher;
  }
  int recordedPid(const std::string& name) { return std::atoi(readFile(pids_ + "/" + name).c_str()); }

  std::string pids_;
};

TEST_F(PayloadInterruption, TerminationIsPassedOnToTheRunningPayload) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    removeTree(pids_ + "/child");
    RunningProcess launcher = start();
    int tool = recordedPid("tool");
    int child = recordedPid("child");
    ASSERT_EQ(kill(launcher.pid, signalNumber), 0);
    ProcessResult result = finishProcess(launcher);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.exitStatus, 128 + signalNumber);
    EXPECT_EQ(result.out, "");
    // Nothing of the payload outlives the launcher, and its files are gone.
    EXPECT_FALSE(processAlive(tool));
    EXPECT_FALSE(processAlive(child));
    if (processAlive(child)) kill(child, SIGKILL);
  }
  expectNoTempDirLeft();
}

TEST_F(PayloadInterruption, InterruptAtTheLauncherAloneIsIgnoredWhileThePayloadRuns) {
  RunningProcess launcher = start();
  int child = recordedPid("child");
  ASSERT_EQ(kill(launcher.pid, SIGINT), 0);
  ASSERT_EQ(kill(launcher.pid, SIGQUIT), 0);
  // The payload goes on; once its child ends, it finishes normally.
  EXPECT_TRUE(processAlive(launcher.pid));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ProcessResult result = finishProcess(launcher);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "finished\n");
  expectNoTempDirLeft();
}

}  // namespace
