// Writing the archive's current entry under the current directory.
#include "payload/extract_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>  // PATH_MAX
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/file_io.h"
#include "payload/directory_path.h"
#include "payload/entry_name.h"
#include "payload/file_times.h"
#include "payload/local_header.h"

namespace {

constexpr mode_t kDirectoryMode = 0775;
constexpr mode_t kNewFileMode = 0666;
constexpr int kWriteFailed = -1;

int createOutputFile(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
}

// Creates the output file, making its missing parent directories when the
// first attempt fails.
int createOutputFileWithParents(const std::string& path) {
  int fd = createOutputFile(path.c_str());
  if (fd >= 0) return fd;
  size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return -1;
  makeDirectoryPath(path.substr(0, separator).c_str());
  return createOutputFile(path.c_str());
}

void reportWriteError() {
  if (errno != 0) {
    std::printf("%s\n", strerror(errno));
  } else {
    std::printf("error in writing extracted file\n");
  }
}

// Streams the open entry's data into `fd`; counts the bytes in `copied`.
// Returns 0, the interface's read error code, or kWriteFailed.
int copyEntryData(unzFile archive, int fd, const CopyBuffer& buffer, unsigned long long& copied) {
  copied = 0;
  for (;;) {
    int count = unzReadCurrentFile(archive, buffer.data, static_cast<unsigned>(buffer.size));
    if (count == 0) return 0;
    if (count < 0) {
      std::printf("error %d with zipfile in unzReadCurrentFile\n", count);
      return count;
    }
    if (!writeAll(fd, buffer.data, static_cast<size_t>(count))) {
      reportWriteError();
      return kWriteFailed;
    }
    copied += static_cast<unsigned long long>(count);
  }
}

// Writes the open entry's data to `name`, then gives the file the stored
// time and mode. Returns 0, kEntrySkipped or a negative code as
// extractCurrentEntry; the entry's data stays open.
int writeFileEntry(unzFile archive, const std::string& name, const unz_file_info64& info,
                   const CopyBuffer& buffer) {
  int fd = createOutputFileWithParents(name);
  if (fd < 0) {
    std::printf("error opening %s\n", name.c_str());
    return kEntrySkipped;
  }
  unsigned long long copied = 0;
  int result = copyEntryData(archive, fd, buffer, copied);
  // Damaged deflate data may end its stream early; the interface then
  // reports a normal end and skips the checksum, so the count is the check.
  if (result == 0 && copied != info.uncompressed_size) {
    std::printf("error %s incomplete: %llu of %llu bytes\n", name.c_str(), copied,
                static_cast<unsigned long long>(info.uncompressed_size));
    result = kEntryIncomplete;
  }
  if (result != 0) {
    close(fd);  // what was written stays
    return result;
  }
  setFileTimes(fd, info.tmu_date);
  // Exactly the stored bits, set-user-ID and the like included; fchmod does
  // not apply the umask.
  fchmod(fd, static_cast<mode_t>((info.external_fa >> 16) & 07777));
  errno = 0;
  if (close(fd) != 0) {
    reportWriteError();
    return kWriteFailed;
  }
  return 0;
}

}  // namespace

int extractCurrentEntry(unzFile archive, const CopyBuffer& buffer, int archiveFd) {
  // As large as any path the system takes, so that long names come whole.
  char nameBuffer[PATH_MAX];
  memset(nameBuffer, 0, sizeof nameBuffer);
  unz_file_info64 info;
  int code = unzGetCurrentFileInfo64(archive, &info, nameBuffer, sizeof nameBuffer, nullptr, 0,
                                     nullptr, 0);
  if (code != UNZ_OK) {
    std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", code);
    return code;
  }
  if (info.size_filename >= sizeof nameBuffer) {
    std::printf("error entry name of %lu bytes too long: %.64s...\n", info.size_filename,
                nameBuffer);
    return kEntrySkipped;
  }
  const std::string name(nameBuffer, info.size_filename);
  if (!entryNameStaysInside(name)) {
    std::printf("error unsafe entry name %s, not extracted\n", nameBuffer);
    return kEntrySkipped;
  }
  if (isDirectoryEntryName(name)) {
    // An existing directory is fine; its parents are not made here.
    mkdir(name.c_str(), kDirectoryMode);
    return 0;
  }
  code = unzOpenCurrentFilePassword(archive, nullptr);
  if (code != UNZ_OK) {
    std::printf("error %d with zipfile in unzOpenCurrentFilePassword\n", code);
    unzCloseCurrentFile(archive);
    return code;
  }
  if (!localNameMatches(archive, archiveFd, name)) {
    std::printf("error %s: its local header names another entry\n", nameBuffer);
    unzCloseCurrentFile(archive);
    return kEntryNameMismatch;
  }
  int result = writeFileEntry(archive, name, info, buffer);
  if (result < 0) {
    unzCloseCurrentFile(archive);
    return result;
  }
  // Closing compares the checksum once all the data was read.
  code = unzCloseCurrentFile(archive);
  if (code != UNZ_OK) {
    std::printf("error %d with zipfile in unzCloseCurrentFile\n", code);
    return code;
  }
  return result;
}
