// Expanding and running the package's main and extra commands.
#include "payload/commands.h"

#include <cstdio>

int runMainCommand(const PackageInfo&, const std::string&, const std::string&, const RunOptions&) {
  std::fputs("-E- This launcher cannot run commands yet\n", stderr);
  return LauncherFailure;
}

int runExtraCommands() { return LauncherFailure; }
