/*
 * Checks parsing against a table of inputs and encoding against exact bytes, then feeds encoded
 * settings back through the parser. Comparisons use the defaulted operator==, so a field changed
 * by mistake fails a case too.
 */
#include "Velmo/settings.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(SettingsTest, Parse) {
  struct Case {
    const char* what;
    const char* data;
    Settings want;
  };
  const Settings d;
  // Starts from the defaults and changes just the fields f sets, so a case shows only what its
  // input should affect.
  auto with = [&](auto f) {
    Settings s = d;
    f(s);
    return s;
  };
  // The braces of the first case fill Settings in declaration order, so reordering its fields
  // changes what is expected; wrap and lineNumbers stay false there.
  const Case cases[] = {
      {"everything", "[Velmo]\nTextColor=14\nBackColor=0\nScrollBars=0\nTabStops=4\nKeys=wordstar\n",
       {14, 0, false, 4, KeyMode::WordStar}},
      {"tab stops of 0 keep the default", "TabStops=0", d},
      {"a colour of 16 keeps the default", "TextColor=16\nBackColor=-1", d},
      {"spaces around and mixed case", "  Keys =  WordStar  \r\n",
       with([](Settings& s) { s.keys = KeyMode::WordStar; })},
      {"keys in lower case are another key", "keys=wordstar", d},
      {"an unknown key map is ignored", "Keys=vi", d},
      {"signs and other non-zero values", "TabStops=+12\nScrollBars=-3",
       with([](Settings& s) { s.tabStops = 12; })},
      {"not a number", "TabStops=4x\nTextColor=\nBackColor=+-2", d},
      {"unknown keys and lines without =", "[Other]\nColor=3\njunk", d},
      {"wrap and line numbers", "WrapLines=1\nLineNumbers=2",
       with([](Settings& s) { s.wrap = s.lineNumbers = true; })},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSettings(c.data), c.want) << c.what;
}

TEST(SettingsTest, EncodeIsExactAndReadsBack) {
  Settings s{14, 0, false, 4, KeyMode::WordStar};
  EXPECT_EQ(encodeSettings(s),
            "[Velmo]\nTextColor=14\nBackColor=0\nScrollBars=0\nTabStops=4\nKeys=wordstar\n");
  EXPECT_EQ(parseSettings(encodeSettings(s)), s);
  EXPECT_EQ(encodeSettings(Settings{}),
            "[Velmo]\nTextColor=7\nBackColor=1\nScrollBars=1\nTabStops=8\nKeys=modern\n");
  // With both flags on, their two lines follow Keys; the defaults above leave them out.
  Settings on;
  on.wrap = on.lineNumbers = true;
  EXPECT_EQ(encodeSettings(on),
            "[Velmo]\nTextColor=7\nBackColor=1\nScrollBars=1\nTabStops=8\nKeys=modern\n"
            "WrapLines=1\nLineNumbers=1\n");
  EXPECT_EQ(parseSettings(encodeSettings(on)), on);
}

}  // namespace
}  // namespace velmo
