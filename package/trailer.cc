// Finding and reading the trailer at the end of a package file.
#include "package/trailer.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "common/file_io.h"
#include "launcher/run_state.h"
#include "package/trailer_layout.h"

namespace {

// The backward scan reads the file in blocks that grow from kFirstScanBlock
// (a generated package is found within the first) to kLargestScanBlock (a
// file without a trailer is read about once, in pieces large enough that
// reads are few and small enough to be scanned while still in the
// processor's cache). Each block holds the positions it examines plus the
// 31 bytes that the field at its highest position reaches beyond them.
constexpr int64_t kFirstScanBlock = 4096;
constexpr int64_t kLargestScanBlock = 256 * 1024;

// The bytes of a marker field that decide a match: the text and a zero byte.
bool markerAt(const char* field, const char* marker, size_t markerLength) {
  return memcmp(field, marker, markerLength) == 0 && field[markerLength] == '\0';
}

// Highest position in [lo, hi] where the marker field matches, or -1.
// `block` holds the file's bytes from lo on, at least hi - lo + 32 of them.
int64_t lastMarkerIn(const char* block, int64_t lo, int64_t hi, const char* marker,
                     size_t markerLength) {
  size_t span = static_cast<size_t>(hi - lo + 1);
  while (span > 0) {
    const void* found = memrchr(block, marker[0], span);
    if (found == nullptr) return -1;
    size_t offset = static_cast<size_t>(static_cast<const char*>(found) - block);
    if (markerAt(block + offset, marker, markerLength)) return lo + static_cast<int64_t>(offset);
    span = offset;
  }
  return -1;
}

// Examines positions hi down to lo one 32-byte read at a time: used only
// when a block could not be read whole, so that the failing position, its
// message and the count match a scan that reads every position separately.
// Returns the match, -1 when there is none, -2 after a read failure.
int64_t scanPositionsSingly(int fd, int64_t lo, int64_t hi, const char* marker,
                            size_t markerLength, uint64_t& trailingCount,
                            const std::string& selfPath) {
  char field[kMarkerFieldSize];
  for (int64_t position = hi; position >= lo; --position) {
    if (readAt(fd, position, field, sizeof field) < sizeof field) {
      std::fprintf(stderr, "-E- Failed to read version pattern : '%s'\n", selfPath.c_str());
      return -2;
    }
    if (markerAt(field, marker, markerLength)) return position;
    ++trailingCount;
  }
  return -1;
}

bool checkLayoutVersion(int fd, int64_t match, uint64_t& trailingCount,
                        const std::string& selfPath) {
  char version[kLayoutVersionFieldSize + 1] = {};
  if (readAt(fd, match + kMarkerFieldSize, version, kLayoutVersionFieldSize) <
      static_cast<size_t>(kLayoutVersionFieldSize)) {
    std::fprintf(stderr, "-E- Failed to read current version: '%s'\n", selfPath.c_str());
    return false;
  }
  if (memcmp(version, kLayoutVersion, kLayoutVersionCompared) != 0) {
    std::fprintf(stderr,
                 "-E- Extractor layout version : '%s' differs than expected '%s', make sure "
                 "generator and sfx_stub versions are matched\n",
                 version, kLayoutVersion);
    return false;
  }
  trailingCount -= kLayoutVersionFieldSize;
  return true;
}

}  // namespace

bool findVersionBlock(int fd, int64_t start, uint64_t& trailingCount,
                      const std::string& selfPath) {
  char marker[kMarkerFieldSize];
  prepareVersionMarker(marker);
  int64_t hi = start;
  if (hi != 0) {
    if (lseek(fd, static_cast<off_t>(hi), SEEK_SET) < 0) {
      std::fprintf(stderr, "-E- Failed to seek version Pattern offset, file : '%s'\n",
                   selfPath.c_str());
      return false;
    }
    char firstBlock[kFirstScanBlock + kMarkerFieldSize];
    std::unique_ptr<char[]> largeBlock;
    char* block = firstBlock;
    int64_t blockSize = kFirstScanBlock;
    // Positions hi, hi - 1, ..., 1, highest first, one block at a time.
    while (hi > 0) {
      int64_t lo = std::max<int64_t>(1, hi - blockSize + 1);
      size_t wanted = static_cast<size_t>(hi - lo + kMarkerFieldSize);
      int64_t match;
      if (readAt(fd, lo, block, wanted) == wanted) {
        match = lastMarkerIn(block, lo, hi, marker, kVersionMarkerLength);
        trailingCount += static_cast<uint64_t>(hi - (match >= 0 ? match : lo - 1));
      } else {
        match = scanPositionsSingly(fd, lo, hi, marker, kVersionMarkerLength, trailingCount,
                                    selfPath);
        if (match == -2) return false;
      }
      if (match >= 0) return checkLayoutVersion(fd, match, trailingCount, selfPath);
      hi = lo - 1;
      if (block == firstBlock) {
        largeBlock.reset(new (std::nothrow) char[kLargestScanBlock + kMarkerFieldSize]);
        if (largeBlock) block = largeBlock.get();
      }
      if (block != firstBlock) blockSize = std::min(blockSize * 2, kLargestScanBlock);
    }
  }
  std::fprintf(stderr,
               "-E- Failed to find version pattern, kor_fwsfx_gen is older than expected : "
               "'%s', make sure to have the latest UXT\n",
               kLayoutVersion);
  return false;
}

bool readExtraToolSection(int fd, int64_t position, const std::string& selfPath,
                          int& sectionSize) {
  sectionSize = 0;
  char marker[kMarkerFieldSize];
  prepareExtraToolMarker(marker);
  if (position <= 0) return true;
  if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    std::fprintf(stderr, "-E- Failed to seek extra tool Pattern offset, file : '%s'\n",
                 selfPath.c_str());
    return false;
  }
  char field[kMarkerFieldSize];
  if (readAt(fd, position, field, sizeof field) < sizeof field) {
    std::fprintf(stderr, "-E- Failed to read extra tool Pattern : '%s'\n", selfPath.c_str());
    return false;
  }
  if (!markerAt(field, marker, kExtraToolMarkerLength)) return true;
  char command[kCommandFieldSize];
  if (readAt(fd, position + kMarkerFieldSize, command, sizeof command) < sizeof command) {
    std::fprintf(stderr, "-E- Failed to read extra tool cmd : '%s'\n", selfPath.c_str());
    return false;
  }
  sectionSize += static_cast<int>(kExtraToolSectionSize);
  ExtraCommands.emplace_back(command, strnlen(command, sizeof command));
  return true;
}

int readTrailer(int fd, const std::string& selfPath, TrailerFindings& found) {
  const char* path = selfPath.c_str();
  if (lseek(fd, 0, SEEK_END) < 0) {
    std::fprintf(stderr, "-E- Failed to seek file end, file :'%s'\n", path);
    return -2;
  }
  off_t size = lseek(fd, 0, SEEK_CUR);
  if (size == -1) {
    std::fprintf(stderr, "-E- Failed to get file size, file : '%s'\n", path);
    return -2;
  }
  found.fileSize = size;
  uint64_t trailing = 0;
  if (!findVersionBlock(fd, found.fileSize - kMarkerFieldSize, trailing, selfPath)) return -2;
  found.trailingBytes = trailing;
  const int64_t end = found.fileSize - static_cast<int64_t>(trailing);

  int sectionSize = 0;
  if (end - kExtraToolAndVersionSize > 0 &&
      !readExtraToolSection(fd, end - kExtraToolAndVersionSize, selfPath, sectionSize)) {
    return -2;
  }
  found.extraToolSectionSize = sectionSize;

  const int64_t commandStart = end - kVersionBlockSize - sectionSize - kMainSectionSize;
  found.mainCommandStart = commandStart;
  if (lseek(fd, static_cast<off_t>(commandStart), SEEK_SET) < 0) {
    std::fprintf(stderr, "-E- Failed to seek Exec cmd offset, file : '%s'\n", path);
    return -2;
  }
  char command[kCommandFieldSize];
  if (readAt(fd, commandStart, command, sizeof command) < sizeof command) {
    std::fprintf(stderr, "-E- Failed to read command section, file : '%s'\n", path);
    return -3;
  }
  found.mainCommand.assign(command, strnlen(command, sizeof command));
  found.mainCommandRead = true;

  unsigned char length[kArchiveLengthFieldSize];
  if (readAt(fd, commandStart + kCommandFieldSize, length, sizeof length) < sizeof length) {
    std::fprintf(stderr, "-E- Failed to read offset, file : '%s'\n", path);
    return -3;
  }
  found.archiveLength = static_cast<uint32_t>(length[0]) << 24 |
                        static_cast<uint32_t>(length[1]) << 16 |
                        static_cast<uint32_t>(length[2]) << 8 | static_cast<uint32_t>(length[3]);
  // Unsigned 32-bit arithmetic: a length larger than what precedes the main
  // command field wraps to a start far behind it.
  found.archiveStart = static_cast<uint32_t>(commandStart) - found.archiveLength;
  if (lseek(fd, static_cast<off_t>(found.archiveStart), SEEK_SET) < 0) {
    std::fprintf(stderr, "-E- Failed to seek start offset, file '%s'\n", path);
    return -2;
  }
  return 0;
}
