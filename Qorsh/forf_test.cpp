/*
 * Checks the option parser, the token list parser, the cutting of lines into values and the two
 * text helpers without a shell. The tokenize cases go through parseFOptions first, so they also
 * cover how the two work together. Expected values include the edges: numbers too large to hold,
 * missing tokens and incomplete line ends.
 */
#include "Qorsh/forf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qorsh {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Empty option text leaves the initial values of FOptions as they are.
TEST(ForFTest, Defaults) {
  FOptions o = parseFOptions("");
  EXPECT_EQ(o.eol, ';');
  EXPECT_EQ(o.skip, 0);
  EXPECT_EQ(o.delims, " \t");
  EXPECT_THAT(o.tokens, ElementsAre(1));
  EXPECT_FALSE(o.rest);
  EXPECT_EQ(o.count, 1);
  EXPECT_FALSE(o.usebackq);
}

TEST(ForFTest, Options) {
  // Leading spaces and mixed case are accepted, and the delimiter list stops before " tokens="
  // without taking in the space.
  FOptions o = parseFOptions("  SKIP=2 Eol=# delims=,; tokens=2,3* UseBackQ");
  EXPECT_EQ(o.skip, 2);
  EXPECT_EQ(o.eol, '#');
  EXPECT_EQ(o.delims, ",;");
  EXPECT_THAT(o.tokens, ElementsAre(2, 3));
  EXPECT_TRUE(o.rest);
  EXPECT_EQ(o.count, 3);
  EXPECT_TRUE(o.usebackq);

  EXPECT_FALSE(parseFOptions("eol=").eol.has_value());
  // The space itself becomes the eol character, and skip=1 is read directly after it.
  EXPECT_EQ(parseFOptions("eol= skip=1").eol, ' ');
  EXPECT_EQ(parseFOptions("eol= skip=1").skip, 1);
  EXPECT_EQ(parseFOptions("delims=").delims, "");
  EXPECT_EQ(parseFOptions("delims=, ").delims, ", ");  // a space only as the last one
  EXPECT_EQ(parseFOptions("delims=; usebackq").delims, ";");
  EXPECT_TRUE(parseFOptions("delims=; usebackq").usebackq);
  // "useback" is the same option.
  for (const char* spelling : {"useback", "UseBack tokens=2", "delims=; useback", "usebackq"})
    EXPECT_TRUE(parseFOptions(spelling).usebackq) << spelling;
  // The short spelling must also end a delimiter list, otherwise " useback" would become part of
  // it.
  EXPECT_EQ(parseFOptions("delims=; useback").delims, ";");
  EXPECT_THAT(parseFOptions("useback tokens=2").tokens, ElementsAre(2));
  EXPECT_EQ(parseFOptions("skip=").skip, 0);
  // Too many digits give the largest value instead of wrapping round or falling back to 0.
  EXPECT_EQ(parseFOptions("skip=99999999999999999999999").skip, INT64_MAX);
  // Unknown text ends the parsing; what came before stays.
  FOptions bad = parseFOptions("skip=3 bogus tokens=2");
  EXPECT_EQ(bad.skip, 3);
  // tokens=2 stands after the unknown word, so it is not reached and the default remains.
  EXPECT_THAT(bad.tokens, ElementsAre(1));
}

// Numbers above 31 are dropped one by one, so "40,2" keeps 2. A range is cut at 31, but an upper
// bound too large to parse counts as 0 and empties the range.
TEST(ForFTest, Tokens) {
  const struct {
    const char* text;
    std::vector<int> numbers;
    bool rest;
  } cases[] = {
      {"*", {}, true},
      {"1,3", {1, 3}, false},
      {"2-4", {2, 3, 4}, false},
      {"4-2", {}, false},
      {"1,2*", {1, 2}, true},
      {"1-3*", {1, 2, 3}, true},
      {"x,2", {2}, false},
      {"0", {0}, false},
      {"40,2", {2}, false},
      {"30-2000000000", {30, 31}, false},
      {"1-99999999999999999999999", {}, false},
  };
  for (const auto& c : cases) {
    TokenList t = parseTokens(c.text);
    EXPECT_THAT(t.numbers, ElementsAreArray(c.numbers)) << c.text;
    EXPECT_EQ(t.rest, c.rest) << c.text;
  }
  // A list never grows beyond the variables one pass can fill.
  EXPECT_EQ(parseTokens("1-31,1,1,1,1").numbers.size(), 31u);
}

// A missing token gives an empty value as long as another one has text, as with "1,5" on "a b c";
// when all are empty, the result is nullopt. In "3,1*" the rest follows token 1, the last one
// listed.
TEST(ForFTest, Tokenize) {
  const struct {
    const char* options;
    const char* line;
    std::optional<std::vector<std::string>> want;
  } cases[] = {
      {"tokens=2,3* delims=,", "x,y,z,w,v", std::vector<std::string>{"y", "z", "w,v"}},
      {"tokens=*", "  lead", std::vector<std::string>{"lead"}},
      {"tokens=* delims=", "  lead", std::vector<std::string>{"  lead"}},
      {"", "  first second", std::vector<std::string>{"first"}},
      {"tokens=1,5", "a b c", std::vector<std::string>{"a", ""}},
      {"tokens=3,1*", "a b c d", std::vector<std::string>{"c", "a", "b c d"}},
      {"tokens=1*", "a", std::vector<std::string>{"a", ""}},
      {"tokens=2", "only", std::nullopt},
      {"", "   ", std::nullopt},
      {"delims=", "\"quoted text\"", std::vector<std::string>{"\"quoted text\""}},
      {"tokens=1-2000000000", "a b", [] {
         // The huge range gives 31 values. The line has two tokens, so the other 29 stay empty.
         std::vector<std::string> v(31);
         v[0] = "a";
         v[1] = "b";
         return v;
       }()},
  };
  for (const auto& c : cases) {
    auto got = tokenize(c.line, parseFOptions(c.options));
    EXPECT_EQ(got, c.want) << c.options << " / " << c.line;
  }
}

TEST(ForFTest, SqueezeBlanks) {
  // Runs at the start and end shrink to one space; they are not trimmed away.
  EXPECT_EQ(squeezeBlanks("  a \t b  "), " a b ");
  EXPECT_EQ(squeezeBlanks("\"a   b\"  c"), "\"a   b\" c");
}

// Empty lines count except for the one final line end, so "a\n\n" gives two lines. A CR without an
// LF after it is ordinary text, both inside a line and at the end.
TEST(ForFTest, SplitLines) {
  const struct {
    const char* text;
    std::vector<std::string_view> want;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {"a\rb\n", {"a\rb"}},
      {"a\r", {"a\r"}},
  };
  // The views point into the string literals, which outlive the comparison.
  for (const auto& c : cases) EXPECT_THAT(splitLines(c.text), ElementsAreArray(c.want)) << c.text;
}

}  // namespace
}  // namespace qorsh
