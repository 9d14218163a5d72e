/*
 * Checks the two parsers of XCOPY without touching a file: switch lines against their exact error
 * text, the options and operands they yield, and dates for whether they are accepted.
 */
#include "Qorsh/xcopy.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

TEST(XcopyParseTest, SwitchesAndErrors) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"a b /s/e", ""},
      {"a b /SEY", ""},
      {"a b /ss", "Invalid switch - /S"},
      {"a b /s1", "Invalid switch - /s1"},
      {"a /d:", "Invalid switch - /d:"},
      {"a /d:2-30-2024", "Invalid parameter - /d:2-30-2024"},
      {"a /d:1-31-24", "Invalid parameter - /d:1-31-24"},
      {"a /d:1-31-2024", ""},
      {"a /compress /exclude:x+y", ""},
      {"a /z /o", "The /Z and /O (or /X) options conflict: cannot copy security\r\nin restartable mode."},
  };
  for (const auto& c : cases) EXPECT_EQ(parseXcopy(c.args).error, c.error) << c.args;

  // The /Y in the bundle and /-y both stay set after parsing; run decides between them later.
  XcopyArgs a = parseXcopy(" \"my src\" dst /SEY /-y /exclude:One+two /d");
  EXPECT_EQ(a.operands, (std::vector<std::string>{"my src", "dst"}));
  EXPECT_TRUE(a.options.s && a.options.e && a.options.y && a.options.noY && a.options.dNewer);
  EXPECT_EQ(a.options.excludeFiles, (std::vector<std::string>{"One", "two"}));
}

TEST(XcopyParseTest, Dates) {
  EXPECT_TRUE(parseXcopyDate("1-31-2024"));
  EXPECT_TRUE(parseXcopyDate("02-29-2024"));
  // Months 13 and 0 fail because mktime moves them into a neighbouring year, while the overlong
  // month is stopped by its length before it is converted.
  for (const char* bad : {"2-30-2024", "2-29-2023", "13-1-2024", "1-1-24", "1--2024", "a-1-2024",
                          "1-1-2024-1", "0-1-2024", "99999999999-1-2024"}) {
    EXPECT_FALSE(parseXcopyDate(bad)) << bad;
  }
}

}  // namespace
}  // namespace qorsh
