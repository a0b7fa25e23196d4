// Writing ZIP archives with minizip's zip API.
#include "package/zip_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <minizip/zip.h>

namespace {

// "Version made by": host 3 (Unix) in the high byte, so that readers take the
// upper half of the external attributes as a Unix mode; format version 2.0.
constexpr uLong kMadeByUnix = (3u << 8) | 20u;
// File sources are copied in 1 MiB pieces, so memory use does not grow with the source's size.
constexpr size_t kChunkSize = 1 << 20;

// tm_year counts from 1900, so 1900 is added to give the full year; the month stays zero-based, as
// in struct tm.
tm_zip toZipTime(time_t value) {
  struct tm local;
  localtime_r(&value, &local);
  tm_zip out;
  out.tm_sec = static_cast<uInt>(local.tm_sec);
  out.tm_min = static_cast<uInt>(local.tm_min);
  out.tm_hour = static_cast<uInt>(local.tm_hour);
  out.tm_mday = static_cast<uInt>(local.tm_mday);
  out.tm_mon = static_cast<uInt>(local.tm_mon);
  out.tm_year = static_cast<uInt>(local.tm_year + 1900);
  return out;
}

// In-memory data goes in with one call, skipped when empty. A source file is read to its end, and
// a read interrupted by a signal is retried.
int writeEntryData(zipFile zip, const ZipEntry& entry, std::string& error) {
  if (entry.sourcePath.empty()) {
    if (!entry.data.empty() &&
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) !=
            ZIP_OK) {
      error = "cannot write entry " + entry.name;
      return -1;
    }
    return 0;
  }
  int fd = open(entry.sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + entry.sourcePath + ": " + strerror(errno);
    return -1;
  }
  std::vector<char> chunk(kChunkSize);
  int result = 0;
  for (;;) {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + entry.sourcePath + ": " + strerror(errno);
      result = -1;
      break;
    }
    if (n == 0) break;
    if (zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(n)) != ZIP_OK) {
      error = "cannot write entry " + entry.name;
      result = -1;
      break;
    }
  }
  // The descriptor is closed on every path once it has been opened.
  close(fd);
  return result;
}

int writeEntry(zipFile zip, const ZipEntry& entry, std::string& error) {
  // Zeroing leaves dosDate at 0, so minizip takes the time from tmz_date; the internal attributes
  // also stay 0.
  zip_fileinfo info = {};
  info.tmz_date = toZipTime(entry.modifiedTime);
  // The mode moves into the upper 16 bits: 0100644 is 0x81A4, stored as 0x81A40000.
  info.external_fa = static_cast<uLong>(entry.unixMode) << 16;
  const bool isDirectory = !entry.name.empty() && entry.name.back() == '/';
  // Directory entries are always stored (method 0), even when compress is set.
  const int method = entry.compress && !isDirectory ? Z_DEFLATED : 0;
  // Raw deflate (-MAX_WBITS), no comment or extra fields, no password, and the Unix made-by value.
  // The final 0 leaves out the Zip64 extra field.
  if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0, 0) != ZIP_OK) {
    error = "cannot add entry " + entry.name;
    return -1;
  }
  int result = writeEntryData(zip, entry, error);
  // The entry is closed even after a data failure, and the first error message is kept.
  if (zipCloseFileInZip(zip) != ZIP_OK && result == 0) {
    error = "cannot finish entry " + entry.name;
    result = -1;
  }
  return result;
}

}  // namespace

// Entries are written in order and the loop stops at the first failure. The archive is still
// closed, keeping the first error.
int writeZipArchive(const std::string& path, const std::vector<ZipEntry>& entries,
                    std::string& error) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    error = "cannot create " + path + ": " + strerror(errno);
    return -1;
  }
  int result = 0;
  for (const ZipEntry& entry : entries) {
    if (writeEntry(zip, entry, error) != 0) {
      result = -1;
      break;
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK && result == 0) {
    error = "cannot finish " + path;
    result = -1;
  }
  return result;
}
