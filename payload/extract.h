// Unpacking the archive copy into the target directory.
#ifndef PAYLOAD_EXTRACT_H_
#define PAYLOAD_EXTRACT_H_

#include <string>

/// Unpacks the archive at `archivePath` (or, when that is no archive, at its
/// first 255 characters followed by ".zip") into `targetDir`, which becomes
/// the process's current directory. Each file gets the stored data, mode and
/// time. Returns 0 when every entry was extracted whole; 1 when neither name
/// opens as an archive (silently), when something other than a directory
/// stands at `targetDir`, or when any entry failed (after a line on stdout).
/// When `targetDir` cannot be entered otherwise, the process ends with 255.
int extractArchive(const std::string& archivePath, const std::string& targetDir);

#endif  // PAYLOAD_EXTRACT_H_
