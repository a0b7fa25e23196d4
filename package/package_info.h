// What the trailer reader found in the package.
#ifndef PACKAGE_PACKAGE_INFO_H_
#define PACKAGE_PACKAGE_INFO_H_

#include <string>

struct PackageInfo {
  /// True once this run created the file at archivePath (complete or not).
  bool archiveWritten = false;
  /// BaseDir + "/archive.zip"; set just before the archive copy is created.
  std::string archivePath;
  /// Main command template: the main command field up to its first zero byte.
  std::string mainCommand;
};

#endif  // PACKAGE_PACKAGE_INFO_H_
