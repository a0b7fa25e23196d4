// Writing the archive's current entry under the current directory.
#ifndef PAYLOAD_EXTRACT_ENTRY_H_
#define PAYLOAD_EXTRACT_ENTRY_H_

#include <stddef.h>

#include <minizip/unzip.h>

/// The one copy buffer that every entry of an archive streams through.
struct CopyBuffer {
  char* data;
  size_t size;
};

/// The entry failed (after its message) but later entries can still be
/// extracted.
constexpr int kEntrySkipped = 1;
/// The entry's data ended before its stored size (after its message).
constexpr int kEntryIncomplete = -2;
/// The entry's local header names another file (after its message).
constexpr int kEntryNameMismatch = -3;

/// Extracts the current entry of `archive` under the current directory: a
/// directory entry as a directory, a file entry as a regular file with the
/// stored mode and time. Returns 0 when done; kEntrySkipped when nothing was
/// written for it; a negative code when the walk must end: the interface's
/// code, -1 when writing failed, or kEntryIncomplete. Messages go to stdout.
/// `archiveFd` reads the archive's bytes for the check of the local header.
int extractCurrentEntry(unzFile archive, const CopyBuffer& buffer, int archiveFd);

#endif  // PAYLOAD_EXTRACT_ENTRY_H_
