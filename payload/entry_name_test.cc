#include "payload/entry_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  std::string name;
  bool staysInside;
};

const NameCase kNameCases[] = {
    {"update_tool", true},
    {"docs/readme.txt", true},
    {"", true},
    {"./a", true},
    {"a//b", true},
    {"..a", true},
    {"a..", true},
    {"...", true},
    {"a/..b/c", true},
    // Backslashes separate nothing for the kernel.
    {"..\\x", true},
    {"a\\..\\..\\b", true},
    {"/etc/passwd", false},
    {"/", false},
    {"..", false},
    {"../x", false},
    {"a/..", false},
    {"a/../b", false},
    {"a/b/../../..", false},
    {"docs/../", false},
    {std::string("a\0/../x", 7), false},
};

TEST(EntryName, StaysInsideUnlessAbsoluteOrClimbing) {
  for (const NameCase& c : kNameCases) {
    EXPECT_EQ(entryNameStaysInside(c.name), c.staysInside) << "name: " << c.name;
  }
}

TEST(EntryName, DirectoryEntriesEndInASeparatorOrAreEmpty) {
  EXPECT_TRUE(isDirectoryEntryName(""));
  EXPECT_TRUE(isDirectoryEntryName("docs/"));
  EXPECT_TRUE(isDirectoryEntryName("docs\\"));
  EXPECT_FALSE(isDirectoryEntryName("docs"));
  EXPECT_FALSE(isDirectoryEntryName("docs/readme"));
}

}  // namespace
