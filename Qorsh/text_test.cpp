/*
 * Runs parseNumber over a table of signs, bases, range ends and malformed text, checking both
 * success and value.
 */
#include "Qorsh/text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qorsh {
namespace {

// The largest magnitude is accepted with either sign and one more is refused. The want of a
// failing row is a filler that is not compared.
TEST(ParseNumber, Table) {
  struct Case {
    const char* text;
    bool ok;
    int64_t want;
  } cases[] = {
      {"10", true, 10},
      {"-5", true, -5},
      {"+7", true, 7},
      {"0x10", true, 16},
      {"0X1f", true, 31},
      {"-0x10", true, -16},
      {"010", true, 8},
      {"0", true, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775807", true, -INT64_MAX},
      {"9223372036854775808", false, 0},
      {"0x8000000000000000", false, 0},
      {"08", false, 0},
      {"0x", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1a", false, 0},
      {" 1", false, 0},
  };
  for (const auto& c : cases) {
    auto got = parseNumber(c.text);
    EXPECT_EQ(got.ok(), c.ok) << c.text;
    if (c.ok && got.ok()) {
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace qorsh
