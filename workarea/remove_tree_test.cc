/*
 * Exercises removeTree on real trees built inside a ScratchDir: trees holding links that must not
 * be followed, single files and links, refused and missing paths, and a partly locked tree. Each
 * test checks the return value and also what is left on disk, and two of them compare the captured
 * stderr.
 */
#include "workarea/remove_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scratch_dir.h"

namespace {

TEST(RemoveTree, RemovesADirectoryTreeWithoutFollowingLinks) {
  ScratchDir scratch;
  std::string keep = scratch.at("keep");
  mkdir(keep.c_str(), 0755);
  writeFile(keep + "/precious", "data");

  // The directory name holds spaces, quotes and a dollar sign, and "-rf" below looks like an
  // option; removeTree hands such names to system calls as they are.
  std::string tree = scratch.at("tree $x;'q' \"d\"");
  mkdir(tree.c_str(), 0755);
  mkdir((tree + "/a").c_str(), 0755);
  mkdir((tree + "/a/b").c_str(), 0);  // even an unreadable directory, when empty
  // A file with mode 0 can still be removed, because unlinking needs write permission on the
  // parent directory, not on the file.
  writeFile(tree + "/a/f", "x", 0);
  writeFile(tree + "/-rf", "x");
  ASSERT_EQ(symlink(keep.c_str(), (tree + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((keep + "/precious").c_str(), (tree + "/a/filelink").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", (tree + "/dangling").c_str()), 0);

  // Success means the tree is gone while keep/precious, which dirlink and filelink point at, keeps
  // its data, and only "keep" is left in scratch.
  EXPECT_EQ(removeTree(tree), 0);
  EXPECT_FALSE(pathExists(tree));
  EXPECT_EQ(readFile(keep + "/precious"), "data");
  EXPECT_EQ(listDir(scratch.path()), std::set<std::string>{"keep"});
}

TEST(RemoveTree, RemovesFilesAndLinksThemselves) {
  ScratchDir scratch;
  mkdir(scratch.at("dir").c_str(), 0755);
  writeFile(scratch.at("dir/inside"), "x");
  ASSERT_EQ(symlink("dir", scratch.at("link").c_str()), 0);
  writeFile(scratch.at("file"), "x");

  // link points at dir, so removing it by name unlinks the link and leaves dir/inside in place.
  EXPECT_EQ(removeTree(scratch.at("link")), 0);
  EXPECT_EQ(removeTree(scratch.at("file")), 0);
  EXPECT_EQ(listDir(scratch.path()), std::set<std::string>{"dir"});
  EXPECT_EQ(readFile(scratch.at("dir/inside")), "x");

  // The trailing slash is trimmed before the split, so "dir/" yields the scratch directory as
  // parent and "dir" as the name.
  EXPECT_EQ(removeTree(scratch.at("dir/")), 0);
  EXPECT_TRUE(listDir(scratch.path()).empty());
}

TEST(RemoveTree, RefusesTheRootAndTheEmptyPathAndIgnoresMissingOnes) {
  ScratchDir scratch;
  testing::internal::CaptureStderr();
  // For missing/deeper, opening the parent scratch/missing fails with ENOENT, which also counts as
  // success, and no message is printed.
  EXPECT_EQ(removeTree("/"), 0);
  EXPECT_EQ(removeTree(""), 0);
  EXPECT_EQ(removeTree(scratch.at("missing")), 0);
  EXPECT_EQ(removeTree(scratch.at("missing/deeper")), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(pathExists("/tmp"));
}

TEST(RemoveTree, NamesWhatItCannotRemoveAndGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  ScratchDir scratch;
  std::string tree = scratch.at("tree");
  mkdir(tree.c_str(), 0755);
  mkdir((tree + "/locked").c_str(), 0755);
  writeFile(tree + "/locked/stuck", "x");
  writeFile(tree + "/free", "x");
  // Mode 0555 lets locked be listed but not changed, so unlinking stuck fails with "Permission
  // denied" while free is still removed.
  chmod((tree + "/locked").c_str(), 0555);

  testing::internal::CaptureStderr();
  EXPECT_EQ(removeTree(tree), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("-E- Failed to remove " + tree + "/locked/stuck: Permission denied\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(pathExists(tree + "/free"));
  EXPECT_TRUE(pathExists(tree + "/locked/stuck"));
  // Write permission is given back so the leftover tree can be removed afterwards.
  chmod((tree + "/locked").c_str(), 0755);
}

}  // namespace
