/*
 * Tests the run-path helpers against a ScratchDir and the process's real working directory,
 * environment and umask. inDirectory switches the current directory around a lambda, because
 * getcwd in initRunPaths, a relative extract directory and makeAbsolute all depend on it. Several
 * tests compare exact stderr text, and the tests that change the umask, the environment or /tmp
 * undo or remove what they changed.
 */
#include "workarea/run_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scratch_dir.h"
#include "workarea/remove_tree.h"

namespace {

// Runs `body` with the process's current directory set to `dir`.
template <typename Body>
void inDirectory(const std::string& dir, Body body) {
  // A failed ASSERT inside body only returns from the lambda, so the chdir back still runs.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  body();
  ASSERT_EQ(chdir(saved), 0);
}

TEST(InitRunPaths, RecordsDirectoryAndOwnPathAndResetsFlags) {
  ScratchDir scratch;
  RunOptions options;
  // The flags and deviceText are set first so that the test can show initRunPaths clearing them.
  options.extractOnly = options.helpRequested = options.noExtractList = true;
  options.deviceText = "-d x";
  // "ignored" is not used because /proc/self/exe is readable, so selfPath must equal the test
  // binary's own link target.
  inDirectory(scratch.path(), [&] { EXPECT_EQ(initRunPaths(options, "ignored"), 0); });
  EXPECT_EQ(options.currentDir, scratch.path());
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(options.selfPath, std::string(self, static_cast<size_t>(n)));
  EXPECT_FALSE(options.extractOnly || options.helpRequested || options.noExtractList);
  EXPECT_EQ(options.deviceText, "");
}

TEST(PrepareBaseDir, CreatesAFreshPrivateTemporaryDirectory) {
  RunOptions options;
  std::string tempRoot, baseDir;
  // mkdtemp fills in the six X's, so the name keeps the pattern's 18 characters, and it creates
  // the directory with mode 0700.
  ASSERT_EQ(prepareBaseDir(options, tempRoot, baseDir), 0);
  EXPECT_EQ(tempRoot, "/tmp");
  EXPECT_EQ(baseDir.rfind("/tmp/sfxter_", 0), 0u) << baseDir;
  EXPECT_EQ(baseDir.size(), std::string("/tmp/sfxter_XXXXXX").size());
  struct stat status;
  ASSERT_EQ(stat(baseDir.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  removeTree(baseDir);
}

TEST(PrepareBaseDir, TakesTheExtractDirectoryAsTyped) {
  ScratchDir scratch;
  mkdir(scratch.at("out").c_str(), 0755);
  ASSERT_EQ(symlink(scratch.at("out").c_str(), scratch.at("link").c_str()), 0);
  writeFile(scratch.at("file"), "x");
  // An absolute directory, a link to it and the relative "out" are all passed through as typed:
  // stat follows the link, and "out" is found relative to the scratch directory set by
  // inDirectory.
  for (const std::string& typed : {scratch.at("out"), scratch.at("link"), std::string("out")}) {
    RunOptions options;
    options.extractDirGiven = true;
    options.extractDir = typed;
    std::string tempRoot, baseDir;
    inDirectory(scratch.path(), [&] { EXPECT_EQ(prepareBaseDir(options, tempRoot, baseDir), 0); });
    EXPECT_EQ(tempRoot, typed);
    EXPECT_EQ(baseDir, typed);
  }
}

TEST(PrepareBaseDir, RejectsMissingPathsAndFiles) {
  ScratchDir scratch;
  writeFile(scratch.at("file"), "x");
  struct Case {
    std::string dir;
    std::string message;
  } cases[] = {
      {scratch.at("file"), "-E- " + scratch.at("file") + " is not a directory\n"},
      {scratch.at("missing"),
       "-E- Failed to access directory " + scratch.at("missing") + ": No such file or directory\n"},
      {"", "-E- Failed to access directory : No such file or directory\n"},
  };
  // After each rejection scratch must hold only "file", showing that nothing is created on
  // failure; the empty path fails stat with ENOENT, so nothing stands between "directory" and the
  // colon.
  for (const Case& c : cases) {
    RunOptions options;
    options.extractDirGiven = true;
    options.extractDir = c.dir;
    std::string tempRoot, baseDir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(prepareBaseDir(options, tempRoot, baseDir), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(listDir(scratch.path()), std::set<std::string>{"file"});
  }
}

TEST(MakeAbsolute, ResolvesOnlyRelativePaths) {
  ScratchDir scratch;
  mkdir(scratch.at("out").c_str(), 0755);
  ASSERT_EQ(symlink("out", scratch.at("link").c_str()), 0);
  inDirectory(scratch.path(), [&] {
    EXPECT_EQ(makeAbsolute("out"), scratch.at("out"));
    // realpath resolves link to out first, so ".." leads back to scratch and the result is
    // scratch/out.
    EXPECT_EQ(makeAbsolute("./link/../out"), scratch.at("out"));
    EXPECT_EQ(makeAbsolute("missing"), "missing");
    EXPECT_EQ(makeAbsolute(""), "");
    // Absolute paths come back untouched, even with ".." or through a link.
    EXPECT_EQ(makeAbsolute("/not/../normalised"), "/not/../normalised");
    EXPECT_EQ(makeAbsolute(scratch.at("link")), scratch.at("link"));
  });
}

TEST(CreateTargetDir, ReplacesWhateverStandsThere) {
  ScratchDir scratch;
  std::string target = scratch.at("pkg-dir");
  ASSERT_EQ(createTargetDir(target), 0);
  writeFile(target + "/old", "stale");
  mkdir((target + "/sub").c_str(), 0755);
  writeFile(target + "/sub/old", "stale");
  // The second call meets EEXIST, removes the filled tree and recreates the directory empty.
  ASSERT_EQ(createTargetDir(target), 0);
  EXPECT_TRUE(listDir(target).empty());

  removeTree(target);
  writeFile(target, "a file in the way");
  // mkdir also reports EEXIST for a file in the way, so the file is removed the same way.
  ASSERT_EQ(createTargetDir(target), 0);
  struct stat status;
  ASSERT_EQ(lstat(target.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));

  // A link in the way is removed itself; what it points to is left alone.
  removeTree(target);
  mkdir(scratch.at("elsewhere").c_str(), 0755);
  writeFile(scratch.at("elsewhere/keep"), "keep");
  ASSERT_EQ(symlink(scratch.at("elsewhere").c_str(), target.c_str()), 0);
  ASSERT_EQ(createTargetDir(target), 0);
  EXPECT_EQ(readFile(scratch.at("elsewhere/keep")), "keep");
  ASSERT_EQ(lstat(target.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));

  // With the parent missing, mkdir fails with ENOENT, and that error number is returned instead of
  // -1.
  EXPECT_EQ(createTargetDir(scratch.at("missing/pkg-dir")), ENOENT);
}

TEST(CreateTargetDir, AppliesTheFileCreationMask) {
  ScratchDir scratch;
  mode_t saved = umask(027);
  // The mode 0777 less the umask 027 gives 0750.
  EXPECT_EQ(createTargetDir(scratch.at("d")), 0);
  umask(saved);
  struct stat status;
  ASSERT_EQ(stat(scratch.at("d").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0750u);
}

TEST(SetTempVariable, ReplacesTheValue) {
  EXPECT_EQ(setTempVariable("SFX_TEST_VARIABLE", "one"), 0);
  EXPECT_EQ(setTempVariable("SFX_TEST_VARIABLE", "two words"), 0);
  EXPECT_STREQ(getenv("SFX_TEST_VARIABLE"), "two words");
  // setenv refuses a name that contains '=', so the call returns -1.
  EXPECT_EQ(setTempVariable("BAD=NAME", "x"), -1);
  unsetenv("SFX_TEST_VARIABLE");
}

}  // namespace
