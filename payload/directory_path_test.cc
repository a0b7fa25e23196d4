#include "payload/directory_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace {

// Runs inside a scratch directory, as the extractor runs inside its target.
class MakeDirectoryPathTest : public testing::Test {
 protected:
  void SetUp() override {
    savedDir_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    savedUmask_ = umask(022);
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(fchdir(savedDir_), 0);
    close(savedDir_);
    umask(savedUmask_);
  }
  int make(const char* path, std::string& out) {
    testing::internal::CaptureStdout();
    int result = makeDirectoryPath(path);
    out = testing::internal::GetCapturedStdout();
    return result;
  }
  static mode_t modeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? status.st_mode & 07777
                                                                         : 07777;
  }

  ScratchDir scratch_;
  int savedDir_ = -1;
  mode_t savedUmask_ = 0;
};

TEST_F(MakeDirectoryPathTest, CreatesEveryLevelWithMode0775LessTheUmask) {
  std::string out;
  EXPECT_EQ(make("a/b\\c/d/", out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(modeOf("a"), 0755u);
  // A backslash also ends a level: a/b is made on the way to a/b\c.
  EXPECT_EQ(modeOf("a/b"), 0755u);
  EXPECT_EQ(modeOf("a/b\\c"), 0755u);
  EXPECT_EQ(modeOf("a/b\\c/d"), 0755u);
  // Existing levels are passed over.
  EXPECT_EQ(make("a/b\\c/d", out), 1);
  EXPECT_EQ(make("a/e", out), 1);
  EXPECT_EQ(modeOf("a/e"), 0755u);
  EXPECT_EQ(out, "");
}

TEST_F(MakeDirectoryPathTest, StopsWhereADirectoryOnTheWayIsMissing) {
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  std::string out;
  EXPECT_EQ(make("dangling/x/y", out), 0);
  EXPECT_EQ(out, "couldn't create directory dangling/x\n");
  EXPECT_EQ(make("", out), 0);
  EXPECT_EQ(out, "");
  // A level that fails otherwise (here: a file in the way) does not stop the walk.
  writeFile(scratch_.at("file"), "x");
  EXPECT_EQ(make("file/x", out), 1);
  EXPECT_EQ(out, "");
}

}  // namespace
