/*
 * Converts between seconds since 1970 and local calendar fields in the system's time zone, with
 * one pair of functions for Windows and another for other systems. The Windows pair goes through
 * file times in 100 ns ticks, the other through localtime_r and mktime. Both reverse conversions
 * check the fields first, and a failed conversion comes back as an empty optional.
 */
#include "Harbex/localtime.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#else
#include <cerrno>
#include <ctime>
#endif

#include <limits>

namespace harbex {

namespace {

// By the century rule February has 28 days in 1900 and 29 in 2000.
int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// A date and time of the calendar (any year the caller's system takes).
bool isValid(const LocalTime& t) {
  // The month is tested first because daysInMonth uses it as a table index.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) &&
         t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
         t.second <= 59;
}

}  // namespace

#ifdef _WIN32

namespace {

// File times count 100 ns from 1601.
constexpr std::int64_t kSecondsFrom1601 = 11644473600LL;
constexpr std::int64_t kTicks = 10000000;

}  // namespace

std::optional<LocalTime> localTimeOf(std::int64_t seconds) {
  // Tested before the arithmetic, so that neither the sum nor the product overflows: 0 seconds
  // becomes 116444736000000000 ticks, and -11644473600 becomes 0.
  if (seconds < -kSecondsFrom1601 ||
      seconds > std::numeric_limits<std::int64_t>::max() / kTicks - kSecondsFrom1601) {
    return std::nullopt;
  }
  std::uint64_t ticks = static_cast<std::uint64_t>(seconds + kSecondsFrom1601) * kTicks;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return std::nullopt;
  }
  return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                   local.wDayOfWeek};
}

std::optional<std::int64_t> secondsOfLocal(const LocalTime& t) {
  // The year range is tested ahead of the cast to WORD, which would turn 67560 into 2024.
  if (t.year < 1601 || t.year > 30827 || !isValid(t)) return std::nullopt;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(t.year);
  local.wMonth = static_cast<WORD>(t.month);
  local.wDay = static_cast<WORD>(t.day);
  local.wHour = static_cast<WORD>(t.hour);
  local.wMinute = static_cast<WORD>(t.minute);
  local.wSecond = static_cast<WORD>(t.second);
  SYSTEMTIME utc{};
  FILETIME ft{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft)) {
    return std::nullopt;
  }
  std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / kTicks) - kSecondsFrom1601;
}

#else

std::optional<LocalTime> localTimeOf(std::int64_t seconds) {
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // Where time_t has 32 bits, 4294967296 would become 0; comparing it with the input refuses it.
  if (static_cast<std::int64_t>(tt) != seconds || !localtime_r(&tt, &tm)) return std::nullopt;
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

std::optional<std::int64_t> secondsOfLocal(const LocalTime& t) {
  if (!isValid(t)) return std::nullopt;
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A negative value leaves it to mktime to find out whether daylight saving time applies.
  tm.tm_isdst = -1;
  // A stale errno would make the valid result -1 look like a failure.
  errno = 0;
  std::time_t tt = std::mktime(&tm);
  // -1 is also one second before 1970; the fields tell a failure apart.
  if (tt == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  // mktime adjusts fields rather than refusing them. A date it moved is refused here, while a
  // changed hour, as in a daylight saving gap, is accepted.
  if (tm.tm_year != t.year - 1900 || tm.tm_mon != t.month - 1 || tm.tm_mday != t.day) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(tt);
}

#endif

}  // namespace harbex
