// A minizip file layer that reads the archive through a file descriptor.
#include "payload/archive_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/file_io.h"

namespace {

// minizip reads the headers a byte or a word at a time; such small reads are
// served from a block read once. Reads of a block or more (the entries'
// compressed data) go straight to the caller's buffer.
constexpr size_t kSmallReadBlock = 4096;

struct DescriptorStream {
  int fd;
  ZPOS64_T start;       // file position of the archive's first byte
  bool bounded;         // the archive ends at `length`, not at the end of the file
  ZPOS64_T length;
  ZPOS64_T position;    // relative to `start`
  bool failed;
  ZPOS64_T blockStart;  // the file position of block[0]
  size_t blockLength;   // valid bytes in block
  char block[kSmallReadBlock];
};

DescriptorStream& streamOf(voidpf stream) { return *static_cast<DescriptorStream*>(stream); }

voidpf ZCALLBACK openStream(voidpf opaque, const void* path, int mode) {
  if (path == nullptr ||
      (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
    return nullptr;
  }
  int fd = open(static_cast<const char*>(path), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DescriptorStream* stream = new (std::nothrow) DescriptorStream;
  if (stream == nullptr) {
    close(fd);
    return nullptr;
  }
  const ArchiveSpan* span = static_cast<const ArchiveSpan*>(opaque);
  stream->fd = fd;
  stream->start = span != nullptr ? span->start : 0;
  stream->bounded = span != nullptr;
  stream->length = span != nullptr ? span->length : 0;
  stream->position = 0;
  stream->failed = false;
  stream->blockStart = 0;
  stream->blockLength = 0;
  return stream;
}

// Reads up to `size` bytes at `position`; fewer only at the end of the
// archive or after an error.
size_t readAt(DescriptorStream& file, ZPOS64_T position, char* buffer, size_t size) {
  if (file.bounded) {
    size = position >= file.length ? 0 : std::min<ZPOS64_T>(size, file.length - position);
  }
  size_t done = ::readAt(file.fd, static_cast<int64_t>(file.start + position), buffer, size);
  if (done < size && errno != 0) file.failed = true;
  return done;
}

uLong ZCALLBACK readStream(voidpf, voidpf stream, void* buffer, uLong size) {
  DescriptorStream& file = streamOf(stream);
  char* out = static_cast<char*>(buffer);
  size_t done;
  if (size >= kSmallReadBlock) {
    done = readAt(file, file.position, out, size);
  } else {
    if (file.position < file.blockStart ||
        file.position + size > file.blockStart + file.blockLength) {
      file.blockStart = file.position;
      file.blockLength = readAt(file, file.position, file.block, sizeof file.block);
    }
    size_t offset = static_cast<size_t>(file.position - file.blockStart);
    done = std::min<size_t>(size, file.blockLength - offset);
    memcpy(out, file.block + offset, done);
  }
  file.position += done;
  return static_cast<uLong>(done);
}

uLong ZCALLBACK writeStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream) { return streamOf(stream).position; }

long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  DescriptorStream& file = streamOf(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = file.position;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END && file.bounded) {
    base = file.length;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    struct stat status;
    if (fstat(file.fd, &status) != 0) return -1;
    base = static_cast<ZPOS64_T>(status.st_size);
  } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
    return -1;
  }
  // As fseeko: a position past the end is fine, one beyond off_t is not.
  if (offset > static_cast<ZPOS64_T>(INT64_MAX) - base) return -1;
  file.position = base + offset;
  return 0;
}

int ZCALLBACK closeStream(voidpf, voidpf stream) {
  int result = close(streamOf(stream).fd);
  delete &streamOf(stream);
  return result;
}

int ZCALLBACK testErrorStream(voidpf, voidpf stream) { return streamOf(stream).failed ? 1 : 0; }

}  // namespace

void fillDescriptorFileFunctions(zlib_filefunc64_def& functions, const ArchiveSpan* span) {
  functions.zopen64_file = openStream;
  functions.zread_file = readStream;
  functions.zwrite_file = writeStream;
  functions.ztell64_file = tellStream;
  functions.zseek64_file = seekStream;
  functions.zclose_file = closeStream;
  functions.zerror_file = testErrorStream;
  functions.opaque = const_cast<ArchiveSpan*>(span);
}
