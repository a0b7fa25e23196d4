// The built launcher must not hold a marker text as it stands in a package:
// the backward scan for the trailer passes over the launcher's own image.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process_runner.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(StubImage, HoldsNeitherMarkerText) {
  const std::string image = readFile(binPath("sfx_stub"));
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.find("KORA_VERSION_PATT:"), std::string::npos);
  EXPECT_EQ(image.find("KORA_EXTRA_TOOL_PATT:"), std::string::npos);
}

}  // namespace
