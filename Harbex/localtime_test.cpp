#include "Harbex/localtime.h"

#include <gtest/gtest.h>

namespace {

using harbex::LocalTime;
using harbex::localTimeOf;
using harbex::secondsOfLocal;

// Local dates far from 1970 on either side go there and back unchanged;
// the C runtime's conversions stop at 1970 and 3000 on Windows.
TEST(LocalTime, RoundTripsFrom1601To30827) {
  const LocalTime cases[] = {
      {1601, 1, 2, 12, 0, 0},   {1650, 6, 15, 12, 30, 5}, {1969, 12, 31, 12, 59, 59},
      {2024, 2, 29, 12, 0, 0},  {3001, 1, 1, 12, 0, 0},   {9999, 12, 31, 12, 0, 0},
      {30827, 12, 30, 12, 0, 0},
  };
  for (const LocalTime& c : cases) {
    SCOPED_TRACE(c.year);
    auto secs = secondsOfLocal(c);
    ASSERT_TRUE(secs.has_value());
    auto back = localTimeOf(*secs);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->year, c.year);
    EXPECT_EQ(back->month, c.month);
    EXPECT_EQ(back->day, c.day);
    EXPECT_EQ(back->hour, c.hour);
    EXPECT_EQ(back->minute, c.minute);
    EXPECT_EQ(back->second, c.second);
  }
  // Whole days between two far dates, whatever the time zone: 2 January
  // 1601 and 2 January 2001 are 146097 days (four Gregorian cycles) apart.
  auto a = secondsOfLocal({1601, 1, 2, 12, 0, 0}), b = secondsOfLocal({2001, 1, 2, 12, 0, 0});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*b - *a, 146097LL * 86400);
  auto w = localTimeOf(*b);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->weekday, 2);  // 2 January 2001 was a Tuesday
}

TEST(LocalTime, DaysThatDoNotExistAreRefused) {
  const LocalTime cases[] = {
      {2023, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
      {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 1, 0, 0, 0, 0},
  };
  for (const LocalTime& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
    EXPECT_FALSE(secondsOfLocal(c).has_value());
  }
}

}  // namespace
