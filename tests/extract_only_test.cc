// Extract-only runs: the payload is unpacked into the user's directory and
// nothing runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/package_run.h"

namespace {

struct StagedFile {
  std::string name;
  int mode;
};

// Unpacks into a directory named relative to the run's home, under a restrictive umask, then
// checks each file's content, permission bits and times against the staged inputs the package was
// built from.
TEST_F(PackageRun, ExtractOnlyUnpacksWithStoredModesAndTimes) {
  buildStandard("fwtool %argv%");
  ASSERT_EQ(mkdir((home_ + "/out").c_str(), 0755), 0);
  ProcessSpec setup;
  // Under umask 077 a file created as 0755 would come out 0700, so an exact match with the stored
  // mode means the modes come from the archive, not from the creation defaults.
  setup.umask = 077;
  ProcessResult result = run({"--sfx-extract-dir", "out", "--sfx-extract-only"}, setup);
  std::string target = home_ + "/out/fwpkg-dir";
  EXPECT_EQ(result.out, "Extracting to " + target + " ... Done\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(listDir(home_ + "/out"), std::set<std::string>{"fwpkg-dir"});
  EXPECT_EQ(listDir(target), (std::set<std::string>{"fwtool", "firmware.img", "ca-bundle.crt"}));
  for (const PayloadFile& file : standardPayload()) {
    std::string unpacked = target + "/" + file.name;
    struct stat unpackedStatus, stagedStatus;
    ASSERT_EQ(stat(unpacked.c_str(), &unpackedStatus), 0);
    ASSERT_EQ(stat(scratch_.at("stage/" + file.name).c_str(), &stagedStatus), 0);
    EXPECT_EQ(readFile(unpacked), file.content) << file.name;
    EXPECT_EQ(unpackedStatus.st_mode & 07777, static_cast<mode_t>(file.mode)) << file.name;
    // Archive times have two-second steps.
    EXPECT_EQ(unpackedStatus.st_mtime, stagedStatus.st_mtime / 2 * 2) << file.name;
    // The access time gets the same stored value rather than the moment of extraction.
    EXPECT_EQ(unpackedStatus.st_atime, unpackedStatus.st_mtime) << file.name;
  }
  expectNoTempDirLeft();
}

// A stale target directory and an old archive copy in the extract directory are both gone
// afterwards; only a fresh fwpkg-dir with the three payload files remains.
TEST_F(PackageRun, ExtractOnlyReplacesAnEarlierTargetDirectory) {
  buildStandard("fwtool");
  std::string out = scratch_.at("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((out + "/fwpkg-dir").c_str(), 0755), 0);
  writeFile(out + "/fwpkg-dir/stale", "old");
  writeFile(out + "/archive.zip", "an old archive copy");
  ProcessResult result = run({"--sfx-extract-only", "--sfx-extract-dir", out});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "Extracting to " + out + "/fwpkg-dir ... Done\n");
  EXPECT_EQ(listDir(out), std::set<std::string>{"fwpkg-dir"});
  EXPECT_EQ(listDir(out + "/fwpkg-dir"),
            (std::set<std::string>{"fwtool", "firmware.img", "ca-bundle.crt"}));
}

}  // namespace
