// Building a package from payload files or a ready ZIP archive.
#ifndef TOOLS_PACKAGE_BUILD_H_
#define TOOLS_PACKAGE_BUILD_H_

#include <string>
#include <vector>

struct BuildRequest {
  std::string outputPath;
  std::string mainCommand;
  bool hasExtraCommand = false;
  std::string extraCommand;
  std::string stubPath;
  std::vector<std::string> files;  // stored under their last path component
  std::string zipPath;             // or a ready archive, copied byte for byte
};

/// Builds the package. Returns the exit status: 0, or 1 after a message on
/// stderr; nothing is left at the output path on failure.
int buildPackage(const BuildRequest& request);

#endif  // TOOLS_PACKAGE_BUILD_H_
