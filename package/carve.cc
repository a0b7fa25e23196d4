// Reading the package trailer and copying the archive out of the package.
#include "package/carve.h"

#include <cstdio>

int carvePackage(const std::string&, const std::string&, PackageInfo&) {
  std::fputs("-E- This launcher cannot read package trailers yet\n", stderr);
  return -2;
}
