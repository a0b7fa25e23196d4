// The launcher's version banner and the help block for its own options.
#include "launcher/banner.h"

#include <cstdio>  // snprintf, fputs

#include "common/build_info.h"

namespace {

constexpr char kToolName[] = "SelfExtractor";
constexpr char kToolVersion[] = "1.0";
constexpr int kBannerBufferSize = 1024;  // the line holds at most 1023 characters

}  // namespace

void printBanner() {
  // snprintf always ends the text inside the buffer, so an over-long banner is cut at 1023
  // characters.
  char line[kBannerBufferSize] = {};
  int used = std::snprintf(line, sizeof line, "%s %s, ", kToolName, kToolVersion);
  // Writing continues at used, the length of the fixed first part. "SelfExtractor 1.0, " gives 19,
  // which leaves 1005 bytes for the rest.
  std::snprintf(line + used, sizeof line - used, "%s, built on %s, %s. Git SHA Hash: %s",
                kPackageVersionText, kBuildDate, kBuildTime, kSourceRevision);
  // The line and its line end go out as two writes.
  std::fputs(line, stdout);
  std::fputs("\n", stdout);
}

void printHelpAddendum(const RunOptions& options) {
  std::fputs("\n"
             "SELF EXTRACTOR OPTIONS\n"
             "        --sfx-extract-dir <dir>       : Use <dir> for temporary files during "
             "execution\n",
             stdout);
  // The --sfx-extract-dir line is always printed; only the extract-only lines depend on
  // noExtractList.
  if (!options.noExtractList) {
    std::fputs("        --sfx-extract-only            : Do not execute, only extract files "
               "to a location\n"
               "                                        specified through the "
               "--sfx-extract-dir option\n",
               stdout);
  }
  std::fputs("\n", stdout);
}
