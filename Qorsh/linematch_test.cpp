#include "Qorsh/linematch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsh {
namespace {

// "number:line" for every selected line of a run.
std::string selected(std::string_view text, LineMatcher& m, bool invert) {
  std::string out;
  uint64_t number = 0;
  selectLines(text, m, invert, true, number, [&](std::string_view line, uint64_t n) {
    out += std::to_string(n) + ":" + std::string(line) + "|";
    return true;
  });
  return out;
}

std::unique_ptr<LineMatcher> regexp(const std::string& s) {
  return regexpMatcher({findstrRegexp(s)});
}

TEST(LineMatchTest, SubstringsAndTheirLineNumbers) {
  const std::string text = "apple\nBanana\n\ncherry apple\nAPPLE pie\n";
  auto plain = substringMatcher("apple", false);
  EXPECT_EQ(selected(text, *plain, false), "1:apple|4:cherry apple|");
  EXPECT_EQ(selected(text, *plain, true), "2:Banana|3:|5:APPLE pie|");
  auto folded = substringMatcher("ApPlE", true);
  EXPECT_EQ(selected(text, *folded, false), "1:apple|4:cherry apple|5:APPLE pie|");
  // No line holds the empty text: /V of it selects every line.
  auto empty = substringMatcher("", false);
  EXPECT_EQ(selected(text, *empty, false), "");
  EXPECT_EQ(selected(text, *empty, true), "1:apple|2:Banana|3:|4:cherry apple|5:APPLE pie|");
  auto foldedEmpty = substringMatcher("", true);
  EXPECT_EQ(selected(text, *foldedEmpty, false), "");
}

TEST(LineMatchTest, ExpressionsHoldWithinOneLine) {
  // [^x] could take a line feed when a whole run is searched at once; the
  // lines on either side of it do not match on their own.
  EXPECT_EQ(selected("a\nb\nab\n", *regexp("a[^x]b"), false), "");
  EXPECT_EQ(selected("a\nb\na b\n", *regexp("a[^x]b"), false), "3:a b|");
  EXPECT_EQ(selected("x\n\ny\n\n", *regexp("^$"), false), "2:|4:|");
  EXPECT_EQ(selected("ab\ncd\n", *regexp("b$"), false), "1:ab|");
  EXPECT_EQ(selected("ab\ncd\n", *regexp("^c"), false), "2:cd|");
  auto both = regexpMatcher({findstrRegexp("caf\xe9"), findstrRegexp("é")});
  EXPECT_EQ(selected("caf\xe9\nx\nbébé\n", *both, false), "1:caf\xe9|3:bébé|");
}

// A large run is searched in two halves at once; the result is the same as
// line by line.
TEST(LineMatchTest, LargeRunsFindTheSameLines) {
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    text += (i % 997 == 0 || i == 20000 || i == 20001) ? std::to_string(i) + "x\n" : "word line\n";
  }
  ASSERT_GT(text.size(), size_t{128 * 1024});
  for (const char* s : {"^[0-9]*x$", "x$", "w[^z]*e"}) {
    auto m = regexp(s);
    std::string whole = selected(text, *m, false);
    std::string byLine;
    uint64_t number = 0;
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find('\n', pos);
      ++number;
      std::string_view line(text.data() + pos, end - pos);
      if (m->matches(line)) byLine += std::to_string(number) + ":" + std::string(line) + "|";
      pos = end + 1;
    }
    EXPECT_EQ(whole, byLine) << s;
  }
}

TEST(LineMatchTest, SelectionStopsWhenAsked) {
  auto m = substringMatcher("a", false);
  uint64_t number = 0;
  int calls = 0;
  EXPECT_FALSE(selectLines("a\na\na\n", *m, false, true, number, [&](std::string_view, uint64_t) {
    return ++calls < 2;
  }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace qorsh
