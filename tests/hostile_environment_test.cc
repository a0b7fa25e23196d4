// Directories and inherited state that could turn a run against the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/package_run.h"

namespace {

// The launcher must not follow or replace an archive.zip symbolic link planted in a world-writable
// sticky directory (mode 01777). The run fails with 252 and names that path. The victim keeps
// "precious", and the directory still holds only the link.
TEST_F(PackageRun, PlantedArchiveLinkIsNotWrittenThrough) {
  buildStandard("fwtool");
  std::string shared = scratch_.at("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  std::string victim = scratch_.at("victim");
  writeFile(victim, "precious");
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/archive.zip").c_str()), 0);

  ProcessResult result = run({"--sfx-extract-dir", shared});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "-E- Failed to open file " + shared + "/archive.zip\n");
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_EQ(listDir(shared), std::set<std::string>{"archive.zip"});
}

// The payload script walks its own /proc descriptor list and prints any descriptor whose target
// names the package, the archive copy or the inherited file. Output of only "checked" proves none
// of them reached it.
TEST_F(PackageRun, PayloadInheritsNoDescriptorsBeyondTheStandardThree) {
  PackageSpec setup;
  setup.files = {{"fwtool",
                 "#!/bin/sh\n"
                 "for fd in /proc/$$/fd/*; do\n"
                 "  target=$(readlink \"$fd\")\n"
                 "  case \"$target\" in *fwpkg.bin*|*archive.zip*|*inherited*) echo \"open: $target\";; esac\n"
                 "done\n"
                 "echo checked\n",
                 0755}};
  setup.mainCommand = "fwtool";
  build(setup);
  // A descriptor the launcher itself inherits without close-on-exec.
  int inherited = open(scratch_.at("inherited").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(inherited, 0);
  // The descriptor stays open across run() so the launcher really starts with it. It is closed
  // only after the run ends.
  ProcessResult result = run({});
  close(inherited);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "checked\n");
}

// Mounting needs privileges that a test host may lack, so a failed tmpfs mount skips the tests
// instead of failing them.
class NoExecMount : public PackageRun {
 protected:
  void SetUp() override {
    PackageRun::SetUp();
    mountPoint_ = scratch_.at("noexec");
    ASSERT_EQ(mkdir(mountPoint_.c_str(), 0755), 0);
    if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOEXEC, "size=4m") != 0) {
      GTEST_SKIP() << "cannot mount a file system here";
    }
    mounted_ = true;
  }
  // Only a mount that SetUp completed is undone. A skipped SetUp leaves mounted_ false and nothing
  // to unmount.
  void TearDown() override {
    if (mounted_) umount(mountPoint_.c_str());
  }
  std::string mountPoint_;
  bool mounted_ = false;
};

// The payload cannot start on a noexec mount, so the launcher refuses with 252 and the help hint.
// The mount point stays empty, and no temporary directory is left behind.
TEST_F(NoExecMount, RunThatWouldStartThePayloadIsRefusedBeforeCopying) {
  buildStandard("fwtool");
  ProcessResult result = run({"--sfx-extract-dir", mountPoint_});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.err,
            "-E- " + mountPoint_ + " is on a file system that does not allow programs to run\n");
  EXPECT_EQ(result.out,
            std::string("-I- Please consider using the following options:\n") + kHelpAddendum);
  EXPECT_TRUE(listDir(mountPoint_).empty());
  expectNoTempDirLeft();
}

// Extract-only starts nothing, so the same noexec mount is accepted and fwpkg-dir stays in place.
TEST_F(NoExecMount, ExtractOnlyRunIsUnaffected) {
  buildStandard("fwtool");
  ProcessResult result = run({"--sfx-extract-dir", mountPoint_, "--sfx-extract-only"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "Extracting to " + mountPoint_ + "/fwpkg-dir ... Done\n");
  EXPECT_EQ(listDir(mountPoint_), std::set<std::string>{"fwpkg-dir"});
}

}  // namespace
