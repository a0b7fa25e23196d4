// The launcher started as a user would, with command lines and extract
// directories that it must refuse before it creates anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/package_run.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_dir.h"

namespace {

// The first stdout line of the help block, printed whenever an extract directory is refused.
const char kHint[] = "-I- Please consider using the following options:\n";

// The fixture runs the bare sfx_stub binary with no package built. It works in a scratch directory
// seeded with a regular file and an empty directory.
class LauncherCli : public testing::Test {
 protected:
  // The stub's path becomes argument zero. The working directory defaults to the scratch
  // directory, so relative names such as "regular" resolve against it.
  ProcessResult run(std::vector<std::string> args, ProcessSpec setup = {}) {
    args.insert(args.begin(), binPath("sfx_stub"));
    if (setup.cwd.empty()) setup.cwd = scratch_.path();
    return runProcess(args, setup);
  }
  // Compares against the snapshots taken in SetUp, so any new launcher temp directory or scratch
  // entry fails the test.
  void expectNothingCreated() {
    EXPECT_EQ(launcherTempDirs(), tempDirsBefore_);
    EXPECT_EQ(listDir(scratch_.path()), scratchBefore_);
  }
  void SetUp() override {
    writeFile(scratch_.at("regular"), "x");
    mkdir(scratch_.at("empty").c_str(), 0755);
    // Snapshots are taken after seeding, so the seeded "regular" and "empty" entries don't count
    // as created by a run.
    scratchBefore_ = listDir(scratch_.path());
    tempDirsBefore_ = launcherTempDirs();
  }

  ScratchDir scratch_;
  std::set<std::string> scratchBefore_;
  std::set<std::string> tempDirsBefore_;
};

struct RejectedCase {
  std::vector<std::string> args;
  const char* err;
};

// Every case fails in argument parsing with 252 and empty stdout. The third case shows that -v and
// -h don't rescue --sfx-extract-only used without --sfx-extract-dir.
TEST_F(LauncherCli, RejectsBadCommandLinesWithStatus252) {
  const RejectedCase cases[] = {
      {{"--sfx-extract-dir"},
       "-E- Destination directory not specified with --sfx-extract-dir option\n"},
      {{"a", "b", "-d"}, "-E- Devices is not Specified\n"},
      {{"--sfx-extract-only"},
       "-E- --sfx-extract-only option must be used in conjunction with --sfx-extract-dir "
       "option\n"},
      {{"-v", "--sfx-extract-only", "-h"},
       "-E- --sfx-extract-only option must be used in conjunction with --sfx-extract-dir "
       "option\n"},
  };
  for (const RejectedCase& c : cases) {
    ProcessResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 252);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  expectNothingCreated();
}

// Three unusable directories: a missing path, a regular file, and a path below a regular file.
// Relative names are echoed exactly as given, and the failures carry the system error text.
TEST_F(LauncherCli, RefusesUnusableExtractDirectoriesWithTheHelpBlock) {
  std::string missing = scratch_.at("missing");
  std::string regular = scratch_.at("regular");
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--sfx-extract-dir", missing},
       std::string(kHint) + kHelpAddendum,
       "-E- Failed to access directory " + missing + ": No such file or directory\n"},
      {{"--sfx-extract-dir", "regular", "--sfx-extract-only"},
       std::string(kHint) + kHelpAddendum,
       "-E- regular is not a directory\n"},
      {{"--sfx-extract-dir", "regular/sub"},
       std::string(kHint) + kHelpAddendum,
       "-E- Failed to access directory regular/sub: Not a directory\n"},
  };
  for (const auto& c : cases) {
    ProcessResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 252);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  expectNothingCreated();
}

TEST_F(LauncherCli, BannerFollowsTheHelpBlockWhenVersionIsAsked) {
  ProcessResult result = run({"-v", "--sfx-extract-dir", "regular", "--no_extract_list"});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.err, "-E- regular is not a directory\n");
  // The no-extract-list rule from the command line leaves out the extract-only lines.
  std::string expectedStart = std::string(kHint) +
                              "\nSELF EXTRACTOR OPTIONS\n"
                              "        --sfx-extract-dir <dir>       : Use <dir> for temporary "
                              "files during execution\n\n"
                              "SelfExtractor 1.0, uxt ";
  EXPECT_EQ(result.out.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(result.out.find(", built on "), std::string::npos);
  EXPECT_EQ(result.out.back(), '\n');
  // Six newlines make up the output. The hint line is one, the blank line before the header two,
  // the header three, the option line four, the blank line five and the banner line six.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 6);
  expectNothingCreated();
}

// Each pass adds 201 bytes, so growth stops at 1100 or more. For a 30-byte scratch path, six
// passes reach 1236. The expected error has no trailing newline.
TEST_F(LauncherCli, StopsWhenTheUsersDirectoryIsTooLong) {
  // Build a directory whose absolute path is at least 1024 bytes.
  std::string deep = scratch_.path();
  while (deep.size() < 1100) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ProcessSpec setup;
  setup.cwd = deep;
  ProcessResult result = run({"--sfx-extract-dir"}, setup);
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "-E- Failed to get CWD.");
  // Only temp directories are checked, because the deep tree itself was created in the scratch
  // directory.
  EXPECT_EQ(launcherTempDirs(), tempDirsBefore_);
}

// With an empty argv the launcher must still exit normally, not by a signal.
TEST_F(LauncherCli, StartsWithoutArgumentZero) {
  ProcessSpec setup;
  setup.withoutArgv0 = true;
  ProcessResult result = run({}, setup);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 252);  // the bare launcher carries no package
  EXPECT_EQ(launcherTempDirs(), tempDirsBefore_);
}

}  // namespace
