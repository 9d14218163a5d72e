// Local dates and times of the points the system keeps, through the
// system's own conversions: on Windows those of its file times, which
// cover the years 1601 to 30827 (the C runtime's stop at 1970 and 3000).
#pragma once

#include <cstdint>
#include <optional>

namespace harbex {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0, minute = 0, second = 0;
  int weekday = 0;  // 0 Sunday to 6 Saturday
};

// The local date and time of a point given in seconds since 1970 (UTC);
// nothing outside what the system converts.
std::optional<LocalTime> localTimeOf(std::int64_t seconds);
// The point of a local date and time (weekday ignored), in seconds since
// 1970; nothing for a date that does not exist (February 30) or that the
// system cannot convert.
std::optional<std::int64_t> secondsOfLocal(const LocalTime& t);

}  // namespace harbex
