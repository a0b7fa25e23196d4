// A fixture for end-to-end runs of a generated package from a user directory.
#include "tests/support/package_run.h"

#include <sys/stat.h>

const char kHelpAddendum[] =
    "\n"
    "SELF EXTRACTOR OPTIONS\n"
    "        --sfx-extract-dir <dir>       : Use <dir> for temporary files during execution\n"
    "        --sfx-extract-only            : Do not execute, only extract files to a location\n"
    "                                        specified through the --sfx-extract-dir option\n"
    "\n";

const char kHelpAddendumNoExtractList[] =
    "\n"
    "SELF EXTRACTOR OPTIONS\n"
    "        --sfx-extract-dir <dir>       : Use <dir> for temporary files during execution\n"
    "\n";

void PackageRun::SetUp() {
  // home_ must exist before run() uses it as the default directory.
  home_ = scratch_.at("home");
  ASSERT_EQ(mkdir(home_.c_str(), 0755), 0);
  package_ = scratch_.at("fwpkg.bin");
  // The snapshot is taken before any run, so expectNoTempDirLeft sees only what this test's runs
  // added or removed.
  tempDirsBefore_ = launcherTempDirs();
}

void PackageRun::build(const PackageSpec& setup) {
  // Every build stages into the same "stage" directory; writeFile replaces any file already there.
  buildPackage(package_, scratch_.at("stage"), setup);
}

void PackageRun::buildStandard(const std::string& mainCommand) {
  PackageSpec setup;
  setup.files = standardPayload();
  setup.mainCommand = mainCommand;
  build(setup);
}

void PackageRun::buildStandard(const std::string& mainCommand, const std::string& extraCommand) {
  PackageSpec setup;
  setup.files = standardPayload();
  // The extra tool prints each argument as "xtool:[value]" and exits with $XTOOL_EXIT (0 when
  // unset), so its output and status stay apart from fwtool's.
  setup.files.push_back({"xtool",
                        "#!/bin/sh\n"
                        "for a in \"$@\"; do printf 'xtool:[%s]\\n' \"$a\"; done\n"
                        "exit \"${XTOOL_EXIT:-0}\"\n",
                        0755});
  setup.mainCommand = mainCommand;
  setup.extraCommand = extraCommand;
  setup.withExtraCommand = true;
  build(setup);
}

// setup is taken by value, so the default cwd can be filled in without touching the caller's copy.
ProcessResult PackageRun::run(const std::vector<std::string>& args, ProcessSpec setup) {
  std::vector<std::string> argv = {package_};
  argv.insert(argv.end(), args.begin(), args.end());
  if (setup.cwd.empty()) setup.cwd = home_;
  return runProcess(argv, setup);
}

// Equal sets mean the runs left the sfxter_ entries in /tmp as they found them.
void PackageRun::expectNoTempDirLeft() const { EXPECT_EQ(launcherTempDirs(), tempDirsBefore_); }

std::string recordedDirectory(const std::string& out) {
  std::string::size_type start = out.find("cwd:[");
  if (start == std::string::npos) return "";
  // Skips the five characters of "cwd:[". For example, "arg:[x]\ncwd:[/h]\n" gives "/h". If either
  // marker is missing, the result is empty.
  start += 5;
  std::string::size_type end = out.find("]\n", start);
  return end == std::string::npos ? "" : out.substr(start, end - start);
}

std::string replaceAll(std::string out, const std::string& text, const std::string& placeholder) {
  // An empty text would match at every position and the loop would never end.
  if (text.empty()) return out;
  for (std::string::size_type at = out.find(text); at != std::string::npos;
       at = out.find(text, at + placeholder.size())) {
    out.replace(at, text.size(), placeholder);
  }
  return out;
}
