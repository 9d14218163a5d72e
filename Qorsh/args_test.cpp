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
  EXPECT_THAT(unquoteArgs({"\"x y\"", "a\"b\"c", "\"\""}), ElementsAre("x y", "abc", ""));
}

TEST(SplitAtBlanks, OnlyBlanksSeparate) {
  EXPECT_THAT(splitAtBlanks("make CC=gcc a,b;c \"x y\"\t z"),
              ElementsAre("make", "CC=gcc", "a,b;c", "\"x y\"", "z"));
}

}  // namespace
}  // namespace qorsh
