/*
 * Tests the banner by capturing stdout and building the expected line from the same build
 * constants that printBanner uses. It then checks the shape of each constant with a regular
 * expression, so a malformed build input fails even when the line matches. The help test prints
 * the addendum twice: once with default options and once with noExtractList set. It compares each
 * output as a whole.
 */
#include "launcher/banner.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/build_info.h"

namespace {

TEST(PrintBanner, WritesOneLineFromTheBuildInputs) {
  testing::internal::CaptureStdout();
  printBanner();
  std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(line, std::string("SelfExtractor 1.0, ") + kPackageVersionText + ", built on " +
                      kBuildDate + ", " + kBuildTime + ". Git SHA Hash: " + kSourceRevision +
                      "\n");
  // The revision pattern accepts any lowercase hex string, so the "0" used outside a git checkout
  // passes. The date pattern allows the space-padded day.
  EXPECT_TRUE(std::regex_match(kPackageVersionText, std::regex("uxt [0-9]+(\\.[0-9]+)*")));
  EXPECT_TRUE(std::regex_match(kBuildDate, std::regex("[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}")));
  EXPECT_TRUE(std::regex_match(kBuildTime, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
  EXPECT_TRUE(std::regex_match(kSourceRevision, std::regex("[0-9a-f]+")));
}

TEST(PrintHelpAddendum, DescribesTheLaunchersOwnOptions) {
  // A default RunOptions has noExtractList false, so both extract lines are expected here.
  RunOptions options;
  testing::internal::CaptureStdout();
  printHelpAddendum(options);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n"
            "SELF EXTRACTOR OPTIONS\n"
            "        --sfx-extract-dir <dir>       : Use <dir> for temporary files during "
            "execution\n"
            "        --sfx-extract-only            : Do not execute, only extract files to a "
            "location\n"
            "                                        specified through the --sfx-extract-dir "
            "option\n"
            "\n");

  // With the flag set, only the extract-only lines disappear; the blank lines around the block
  // stay.
  options.noExtractList = true;
  testing::internal::CaptureStdout();
  printHelpAddendum(options);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n"
            "SELF EXTRACTOR OPTIONS\n"
            "        --sfx-extract-dir <dir>       : Use <dir> for temporary files during "
            "execution\n"
            "\n");
}

}  // namespace
