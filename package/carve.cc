// Reading the package trailer and copying the archive out of the package.
#include "package/carve.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "common/file_io.h"
#include "package/trailer.h"

namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

// Copies `length` bytes from `start` of `in` to the current offset of `out`.
// The kernel copies while it can; when it stops short, for whatever reason,
// plain reads and writes go on from where it stopped, so that a failure is
// seen on the side where it happens. Returns 0, -4 after the write message,
// or -5 (no message) when the input ends or fails first.
int copyArchive(int in, int64_t start, uint32_t length, int out, const std::string& outPath) {
  loff_t inOffset = start;
  uint64_t copied = 0;
  while (copied < length) {
    ssize_t n = copy_file_range(in, &inOffset, out, nullptr, length - copied, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    copied += static_cast<uint64_t>(n);
  }
  if (copied == length) return 0;

  char small[1024];
  std::unique_ptr<char[]> large(new (std::nothrow) char[kCopyBufferSize]);
  char* buffer = large ? large.get() : small;
  const size_t bufferSize = large ? kCopyBufferSize : sizeof small;
  while (copied < length) {
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(bufferSize, length - copied));
    ssize_t n = pread(in, buffer, wanted, inOffset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    inOffset += n;
    if (!writeAll(out, buffer, static_cast<size_t>(n))) {
      std::fprintf(stderr, "-E- Failed to write on file %s, might be out of space\n",
                   outPath.c_str());
      return -4;
    }
    copied += static_cast<uint64_t>(n);
  }
  return copied < length ? -5 : 0;
}

}  // namespace

int carvePackage(const std::string& selfPath, const std::string& baseDir, PackageInfo& package) {
  int in = open(selfPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "-E- Failed to Extract file %s, %s\n", selfPath.c_str(),
                 strerror(errno));
    return -2;
  }
  TrailerFindings found;
  int result = readTrailer(in, selfPath, found);
  if (found.mainCommandRead) package.mainCommand = found.mainCommand;
  if (result != 0) {
    close(in);
    return result;
  }

  package.archivePath = baseDir + "/archive.zip";
  // Never through a symbolic link: BaseDir may be a directory others can write to.
  int out = open(package.archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                 0666);
  if (out < 0) {
    std::fprintf(stderr, "-E- Failed to open file %s\n", package.archivePath.c_str());
    close(in);
    return -4;
  }
  package.archiveWritten = true;
  result = copyArchive(in, found.archiveStart, found.archiveLength, out, package.archivePath);
  close(out);
  close(in);
  return result;
}
