#include "Qorsh/findstrexpr.h"

#include <gtest/gtest.h>

#include "Qorsh/linematch.h"

namespace qorsh {
namespace {

enum Mode { kRegexp, kLiteral };

// Each search string: its expression, whether RE2 takes it, and lines it
// must and must not match.
TEST(FindstrExprTest, Table) {
  const struct {
    Mode mode;
    std::string text;
    std::string pattern;
    bool latin1;
    bool compiles;
    std::vector<std::string> hits, misses;
  } cases[] = {
      {kRegexp, "abc", "abc", false, true, {"xabcx"}, {"ab c"}},
      {kRegexp, "a.c", "a.c", false, true, {"abc", "a-c"}, {"ac"}},
      {kRegexp, "^a.*z$", "^a.*z$", false, true, {"az", "a to z"}, {"za", " az"}},
      {kRegexp, "[0-9]*x", "[0-9]*x", false, true, {"12x", "x"}, {"12"}},
      // A "*" with nothing before it, or right after another, is itself.
      {kRegexp, "*a", "\\*a", false, true, {"*a"}, {"a"}},
      {kRegexp, "a**", "a*\\*", false, true, {"aa*", "*"}, {"aa"}},
      {kRegexp, "a***", "a*\\**", false, true, {"b"}, {}},
      {kRegexp, "\\**", "\\**", false, true, {"b"}, {}},
      // RE2's own operators mean nothing here.
      {kRegexp, "(a|b)+?{2}", "\\(a\\|b\\)\\+\\?\\{2\\}", false, true, {"(a|b)+?{2}"}, {"a"}},
      // A class runs to the next "]"; without one, "[" is itself.
      {kRegexp, "[abc", "\\[abc", false, true, {"[abc"}, {"a"}},
      {kRegexp, "x[", "x\\[", false, true, {"x["}, {"x"}},
      {kRegexp, "[^a]b", "[^a]b", false, true, {"cb"}, {"ab"}},
      {kRegexp, "[]", "[]", false, false, {}, {}},
      // A backslash makes the next character itself; one at the end goes.
      {kRegexp, "a\\.b", "a\\.b", false, true, {"a.b"}, {"axb"}},
      {kRegexp, "end\\", "end", false, true, {"the end"}, {}},
      {kRegexp, "\\", "", false, true, {"", "x"}, {}},
      // Quoting goes by code point: "*" repeats the whole letter.
      {kRegexp, "é*x", "é*x", false, true, {"ééx", "x"}, {}},
      {kRegexp, "naïve", "naïve", false, true, {"so naïve"}, {"naive"}},
      // A string that is not UTF-8 is matched byte by byte.
      {kRegexp, "caf\xe9.", "caf\\xE9.", true, true, {"caf\xe9s", "caf\xe9\xe9"}, {"café!"}},
      {kLiteral, "\xff\xfe", "\\xFF\\xFE", true, true, {"a\xff\xfe"}, {"\xff"}},
      {kRegexp, "tab\there", "tab\\x09here", false, true, {"tab\there"}, {"tab here"}},
      {kLiteral, "a.b*[c]\\", "a\\.b\\*\\[c\\]\\\\", false, true, {"a.b*[c]\\"}, {"aab*[c]\\"}},
      {kLiteral, "", "", false, true, {"any"}, {}},
      {kLiteral, "Ω 1", "Ω\\ 1", false, true, {"Ω 1"}, {"Ω1"}},
  };
  for (const auto& c : cases) {
    FindstrExpr e = c.mode == kRegexp ? findstrRegexp(c.text) : findstrLiteral(c.text);
    EXPECT_EQ(e.pattern, c.pattern) << c.text;
    EXPECT_EQ(e.latin1, c.latin1) << c.text;
    EXPECT_EQ(compileError(e).empty(), c.compiles) << c.text << ": " << compileError(e);
    if (!c.compiles) continue;
    auto m = regexpMatcher({e});
    for (const auto& line : c.hits) EXPECT_TRUE(m->matches(line)) << c.text << " in " << line;
    for (const auto& line : c.misses) EXPECT_FALSE(m->matches(line)) << c.text << " in " << line;
  }
}

}  // namespace
}  // namespace qorsh
