// A minizip file layer that reads the archive through a file descriptor.
#ifndef PAYLOAD_ARCHIVE_FILE_H_
#define PAYLOAD_ARCHIVE_FILE_H_

#include <minizip/ioapi.h>

/// Fills `functions` for unzOpen2_64: the archive is opened read-only and
/// every read is one pread(2) at the stream's own position, so that a seek
/// costs no system call and no buffer is refilled and thrown away. Opening
/// for writing fails; writes store nothing.
void fillDescriptorFileFunctions(zlib_filefunc64_def& functions);

#endif  // PAYLOAD_ARCHIVE_FILE_H_
