/*
 * Checks entryTimeValue against mktime on the same local calendar time, and that a year of 1900 or
 * less counts from 1900.
 */
#include "payload/file_times.h"

#include <gtest/gtest.h>

namespace {

tm_unz storedDate(unsigned year) {
  tm_unz date = {};
  date.tm_sec = 20;
  date.tm_min = 13;
  date.tm_hour = 9;
  date.tm_mday = 14;
  date.tm_mon = 10;  // November
  date.tm_year = year;
  return date;
}

TEST(EntryTimeValue, TakesTheStoredTimeAsLocalTime) {
  struct tm local = {};
  local.tm_sec = 20;
  local.tm_min = 13;
  local.tm_hour = 9;
  local.tm_mday = 14;
  local.tm_mon = 10;
  local.tm_year = 123;
  local.tm_isdst = -1;
  EXPECT_EQ(entryTimeValue(storedDate(2023)), mktime(&local));
}

TEST(EntryTimeValue, YearUpTo1900CountsFrom1900) {
  EXPECT_EQ(entryTimeValue(storedDate(123)), entryTimeValue(storedDate(2023)));
  // 1900 is at most 1900, so it stays tm_year 1900, the same as 3800 − 1900.
  EXPECT_EQ(entryTimeValue(storedDate(1900)), entryTimeValue(storedDate(3800)));
}

}  // namespace
