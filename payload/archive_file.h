// A minizip file layer that reads the archive through a file descriptor.
#ifndef PAYLOAD_ARCHIVE_FILE_H_
#define PAYLOAD_ARCHIVE_FILE_H_

#include <minizip/ioapi.h>

/// Where an archive lies inside a larger file (a package): its first byte
/// and its length. The archive's own offsets count from `start`.
struct ArchiveSpan {
  ZPOS64_T start;
  ZPOS64_T length;
};

/// Fills `functions` for unzOpen2_64: the archive is opened read-only and
/// every read is one pread(2) at the stream's own position, so that a seek
/// costs no system call and no buffer is refilled and thrown away. Opening
/// for writing fails; writes store nothing. With `span`, the opened file is
/// read as if it held only that span (which must outlive the archive handle).
void fillDescriptorFileFunctions(zlib_filefunc64_def& functions,
                                 const ArchiveSpan* span = nullptr);

#endif  // PAYLOAD_ARCHIVE_FILE_H_
