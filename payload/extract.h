// Unpacking the archive copy into the target directory.
#ifndef PAYLOAD_EXTRACT_H_
#define PAYLOAD_EXTRACT_H_

#include <string>

/// Unpacks the archive at `archivePath` into `targetDir`, which becomes the
/// process's current directory. Returns 0 when every entry was written whole.
int extractArchive(const std::string& archivePath, const std::string& targetDir);

#endif  // PAYLOAD_EXTRACT_H_
