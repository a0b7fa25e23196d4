// Runs that end early: what is written, the status, and what is left on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/package_run.h"

namespace {

const char kNoTrailer[] =
    "-E- Failed to find version pattern, kor_fwsfx_gen is older than expected : '2.0', make "
    "sure to have the latest UXT\n";

TEST_F(PackageRun, BareLauncherIsRefusedAndCleanedUp) {
  writeFile(package_, readFile(binPath("sfx_stub")), 0755);
  std::string out = scratch_.at("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--sfx-extract-dir", out},
        std::vector<std::string>{"--sfx-extract-dir", out, "--sfx-extract-only"}}) {
    ProcessResult result = run(args);
    EXPECT_EQ(result.exitStatus, 252);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kNoTrailer);
  }
  // Only an extract-only run keeps its (empty) target directory.
  EXPECT_EQ(listDir(out), std::set<std::string>{"fwpkg-dir"});
  EXPECT_TRUE(listDir(out + "/fwpkg-dir").empty());
  expectNoTempDirLeft();
}

TEST_F(PackageRun, TargetDirectoryThatCannotBeCreated) {
  buildStandard("fwtool");
  // A name too long for one path component once "-dir" is added.
  std::string longName = scratch_.at(std::string(255, 'p'));
  ASSERT_EQ(symlink(package_.c_str(), longName.c_str()), 0);
  ProcessResult result = runProcess({longName}, ProcessSpec{home_, {}, {}, false, -1});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("-E- Failed to create directory /tmp/sfxter_", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("/" + std::string(255, 'p') + "-dir: File name too long\n"),
            std::string::npos)
      << result.err;
  expectNoTempDirLeft();
}

TEST_F(PackageRun, ArchiveThatCannotBeOpenedStopsBeforeThePayload) {
  buildStandard("fwtool");
  // Break the end-of-central-directory signature.
  std::string bytes = readFile(package_);
  std::string::size_type end = bytes.rfind(std::string("PK\5\6", 4));
  ASSERT_NE(end, std::string::npos);
  bytes[end + 1] = 'X';
  writeFile(package_, bytes, 0755);

  ProcessResult result = run({});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "-E- No valid attachment found\n");

  // Extract-only: the progress line is never completed, the empty target stays.
  std::string out = scratch_.at("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  result = run({"--sfx-extract-dir", out, "--sfx-extract-only"});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.out, "Extracting to " + out + "/fwpkg-dir ...");
  EXPECT_EQ(result.err, "-E- No valid attachment found\n");
  EXPECT_EQ(listDir(out), std::set<std::string>{"fwpkg-dir"});
  expectNoTempDirLeft();
}

TEST_F(PackageRun, DamagedEntryNeverReachesThePayload) {
  PackageSpec setup;
  setup.files = standardPayload();
  // Deflate stores incompressible bytes as they are, so that a byte of them
  // can be found and changed inside the package.
  std::string image = incompressibleBytes(4096);
  setup.files[1].content = image;
  setup.mainCommand = "fwtool";
  build(setup);
  std::string bytes = readFile(package_);
  std::string::size_type at = bytes.find(image.substr(1000, 64));
  ASSERT_NE(at, std::string::npos);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  writeFile(package_, bytes, 0755);

  ProcessResult result = run({});
  EXPECT_EQ(result.exitStatus, 252);
  EXPECT_EQ(result.out.find("cwd:["), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("error -105 with zipfile in unzCloseCurrentFile\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "-E- No valid attachment found\n");
  expectNoTempDirLeft();
}

}  // namespace

namespace {

// An ELF executable without a program interpreter needs no shared library.
bool isStaticExecutable(const std::string& image) {
  auto little = [&image](size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(image[at + i]);
    return value;
  };
  const uint32_t kInterpreter = 3;
  uint64_t table = little(0x20, 8);
  uint64_t entrySize = little(0x36, 2);
  for (uint64_t i = 0; i < little(0x38, 2); ++i) {
    if (little(table + i * entrySize, 4) == kInterpreter) return false;
  }
  return true;
}

TEST_F(PackageRun, NoShellToRunThePayloadGives255) {
  if (geteuid() != 0) GTEST_SKIP() << "needs chroot, which needs the superuser";
  if (!isStaticExecutable(readFile(binPath("sfx_stub")))) {
    GTEST_SKIP() << "this launcher is linked dynamically (a sanitizer build)";
  }
  buildStandard("fwtool");
  // A root directory that holds the package and /tmp, but no shell.
  std::string root = scratch_.at("root");
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((root + "/tmp").c_str(), 01777), 0);
  writeFile(root + "/fwpkg.bin", readFile(package_), 0755);
  ProcessResult result = runProcess({"/usr/sbin/chroot", root, "/fwpkg.bin"});
  if (result.exitStatus == 125) GTEST_SKIP() << "chroot is not permitted here: " << result.err;
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(listDir(root + "/tmp"), std::set<std::string>{});
}

}  // namespace
