/*
 * Checks the splitting functions against tables of input and expected words. Each table loop
 * streams the input text into the assertion, so a failure names its case. The cases centre on
 * where the functions differ: which characters separate, whether quotes stay in the words, and how
 * backslashes act before a quote.
 */
#include "Qorsh/args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qorsh {
namespace {

using ::testing::ElementsAre;

TEST(SplitArgs, SeparatorsOutsideQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"a=b,c;d", {"a", "b", "c", "d"}},
      {"\"x y\" z", {"\"x y\"", "z"}},
      {" \t ,;= ", {}},
      {"\"a,b\"=c", {"\"a,b\"", "c"}},
      {"pre\"in side\"post next", {"pre\"in side\"post", "next"}},
      {"\"open to the end", {"\"open to the end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitArgs(c.text), c.want) << c.text;
}

TEST(ArgumentText, AsWrittenWithoutOuterSeparators) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {" -Dx=1,2 \"c d;e\"", "-Dx=1,2 \"c d;e\""},
      {",;= a  b \t", "a  b"},
      {" \t", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(argumentText(c.text), c.want) << c.text;
}

TEST(UnquoteArgs, RemovesEveryQuote) {
  // The word made only of two quotes becomes empty but keeps its place in the list.
  EXPECT_THAT(unquoteArgs({"\"x y\"", "a\"b\"c", "\"\""}), ElementsAre("x y", "abc", ""));
}

TEST(SplitAtBlanks, OnlyBlanksSeparate) {
  // The "=", "," and ";" here would each split a word in splitArgs.
  EXPECT_THAT(splitAtBlanks("make CC=gcc a,b;c \"x y\"\t z"),
              ElementsAre("make", "CC=gcc", "a,b;c", "\"x y\"", "z"));
}

TEST(SplitCommandLine, AsTheWindowsRuntimeSplitsIt) {
  struct Case {
    const char* text;
    // A case that gives only the text expects quoted to be false, the member's default. An escaped
    // quote does not open a group, so the blank after it still splits: a\\\"b c gives two words.
    // In "C:\dir\" next the backslash makes the second quote literal, so the group runs to the end
    // as one word.
    std::vector<ProgramWord> want;
  } cases[] = {
      // Words without quotes come out as blanks leave them.
      {" make\tCC=gcc  a,b;c ", {{"make"}, {"CC=gcc"}, {"a,b;c"}}},
      {"a\\b\\ c\\\\", {{"a\\b\\"}, {"c\\\\"}}},
      {" \t ", {}},
      {"\"x y\" pre\"in side\"post \"\"", {{"x y", true}, {"prein sidepost", true}, {"", true}}},
      {"\"open to the end", {{"open to the end", true}}},
      // Backslashes before a quote: 2n give n and a grouping quote, 2n+1
      // give n and a literal quote.
      {"\\\"x\\\"", {{"\"x\"", true}}},
      {"a\\\\\"b c\"", {{"a\\b c", true}}},
      {"a\\\\\\\"b c", {{"a\\\"b", true}, {"c"}}},
      {"\"C:\\dir\\\" next", {{"C:\\dir\" next", true}}},
      // "" inside quotes is a literal quote; outside, an empty group.
      {"\"say \"\"hi\"\"\" x\"\"y", {{"say \"hi\"", true}, {"xy", true}}},
      {"-Command \"& {& \\\"C:\\d\\x.ps1\\\" a b}\"",
       {{"-Command"}, {"& {& \"C:\\d\\x.ps1\" a b}", true}}},
  };
  // ProgramWord's defaulted comparison covers the quoted flag as well as the text.
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qorsh
