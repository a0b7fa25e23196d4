// Reading the package trailer and copying the archive out of the package.
#ifndef PACKAGE_CARVE_H_
#define PACKAGE_CARVE_H_

#include <string>

#include "package/package_info.h"

/// Finds the trailer of the package at `selfPath`, reads the command
/// templates (appending an extra tool command to ExtraCommands) and copies the
/// archive to `baseDir` + "/archive.zip". Returns 0, or -2, -3, -4 or -5 after
/// its own message on stderr (-5 has none).
int carvePackage(const std::string& selfPath, const std::string& baseDir, PackageInfo& package);

#endif  // PACKAGE_CARVE_H_
