// The local header that precedes an entry's data in the archive.
#ifndef PAYLOAD_LOCAL_HEADER_H_
#define PAYLOAD_LOCAL_HEADER_H_

#include <string>

#include <minizip/unzip.h>

/// True when the local header of the archive's current entry, whose data has
/// just been opened, holds the same name as the central directory (`name`).
/// The archive's bytes are read through `archiveFd`. The two copies of a name
/// differ only in a damaged archive; the central one alone would put intact
/// data under a wrong name.
bool localNameMatches(unzFile archive, int archiveFd, const std::string& name);

#endif  // PAYLOAD_LOCAL_HEADER_H_
