// Scratch files shared by the fuzz targets.
#include "fuzz/fuzz_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// mkdtemp replaces the XXXXXX in the buffer and creates the directory, so the returned string is
// the path that was made.
std::string makeFuzzScratchDir(const char* target) {
  std::string pattern = std::string("/tmp/sfx_fuzz_") + target + "_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  return pattern;
}

// O_TRUNC empties an existing file, so a short input keeps no bytes from a longer one before it.
// Short writes continue, and a failed or zero-byte write aborts.
void writeFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}
