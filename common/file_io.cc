// Whole reads and writes on file descriptors.
#include "common/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

// Each pread asks for the rest of the range at position plus the bytes already read, so a short
// read resumes where it stopped. pread leaves the file offset of fd unchanged.
size_t readAt(int fd, int64_t position, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, static_cast<char*>(buffer) + done, count - done,
                      static_cast<off_t>(position + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte read is the end of the file. Clearing errno here lets the caller tell it from a
    // read error, which an errno left over from an earlier call would hide.
    if (n == 0) errno = 0;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool writeAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    // A write that returns 0 sets no errno, so it is reset first; that case then fails with errno
    // 0, as the header promises.
    errno = 0;
    ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Bytes are appended, so whatever content held before stays in front of the file's bytes. The
// result is true only when the loop ended on a zero-byte read (end of file). After a read error
// the bytes read so far remain in content.
bool readWholeFile(const std::string& path, std::string& content) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return n == 0;
}
