// Giving an extracted file the modification time stored in the archive.
#include "payload/file_times.h"

#include <sys/stat.h>

// For example, year 2023 becomes tm_year 123, while 123 stays 123. mktime also normalizes
// out-of-range fields.
time_t entryTimeValue(const tm_unz& date) {
  struct tm calendar = {};
  calendar.tm_sec = static_cast<int>(date.tm_sec);
  calendar.tm_min = static_cast<int>(date.tm_min);
  calendar.tm_hour = static_cast<int>(date.tm_hour);
  calendar.tm_mday = static_cast<int>(date.tm_mday);
  calendar.tm_mon = static_cast<int>(date.tm_mon);
  int year = static_cast<int>(date.tm_year);
  calendar.tm_year = year > 1900 ? year - 1900 : year;
  calendar.tm_isdst = -1;
  return mktime(&calendar);
}

void setFileTimes(int fd, const tm_unz& date) {
  struct timespec times[2];
  times[0].tv_sec = entryTimeValue(date);
  times[0].tv_nsec = 0;
  // Both access and modification time get one value, as the extraction test's stored-time check
  // requires.
  times[1] = times[0];
  futimens(fd, times);
}
