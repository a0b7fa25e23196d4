// Unpacking the archive copy into the target directory.
#include "payload/extract.h"

#include <cstdio>

int extractArchive(const std::string&, const std::string&) {
  std::fputs("-E- This launcher cannot unpack archives yet\n", stderr);
  return 1;
}
