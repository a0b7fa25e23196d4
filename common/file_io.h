// Whole reads and writes on file descriptors.
#ifndef COMMON_FILE_IO_H_
#define COMMON_FILE_IO_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

/// Reads up to `count` bytes at `position` of `fd`; returns how many arrived.
/// Fewer arrive only at the end of the file (errno is then 0) or after a
/// read error (errno tells which).
size_t readAt(int fd, int64_t position, void* buffer, size_t count);

/// Writes all `count` bytes to `fd`, going on after short writes. False when
/// a write fails (errno tells why, or is 0 when nothing could be written).
bool writeAll(int fd, const char* data, size_t count);

/// Reads the whole file at `path` into `content`; false when it cannot.
bool readWholeFile(const std::string& path, std::string& content);

#endif  // COMMON_FILE_IO_H_
