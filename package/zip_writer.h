// Writing ZIP archives for packages (and for tests that need odd archives).
#ifndef PACKAGE_ZIP_WRITER_H_
#define PACKAGE_ZIP_WRITER_H_

#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

/// One archive entry. Its data comes from `sourcePath` when that is set, else
/// from `data`. A name ending in "/" makes a directory entry.
struct ZipEntry {
  std::string name;
  std::string data;
  std::string sourcePath;
  /// Unix mode with its file-type bits (0100755, 040755, ...), stored in the
  /// upper half of the external attributes as an archive made on Unix.
  uint32_t unixMode = 0100644;
  /// Modification time, stored as local calendar time (two-second steps).
  time_t modifiedTime = 0;
  /// Deflate the data (else store it).
  bool compress = true;
};

/// Writes the entries, in order, as a new ZIP archive at `path`. The same
/// entries always give the same bytes. Returns 0, or -1 with `error` set.
int writeZipArchive(const std::string& path, const std::vector<ZipEntry>& entries,
                    std::string& error);

#endif  // PACKAGE_ZIP_WRITER_H_
