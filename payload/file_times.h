// Giving an extracted file the modification time stored in the archive.
#ifndef PAYLOAD_FILE_TIMES_H_
#define PAYLOAD_FILE_TIMES_H_

#include <time.h>

#include <minizip/unzip.h>

/// The time value of an entry's stored time, taken as local calendar time
/// with daylight saving decided by the system. A year above 1900 is a full
/// year; 1900 or less is taken as already counted from 1900.
time_t entryTimeValue(const tm_unz& date);

/// Sets the access and modification times of the open file `fd` to the
/// entry's stored time. Failures are not reported.
void setFileTimes(int fd, const tm_unz& date);

#endif  // PAYLOAD_FILE_TIMES_H_
