/*
 * Compiles vi patterns and runs them against single lines built in memory, from accepted text
 * through case rules and rejected escapes to the columns that matches report. A pattern goes
 * through Pattern::compile first, and its result is dereferenced only where compiling is expected
 * to succeed. The tests share no state, so their order does not matter.
 */
#include "Brask/pattern.h"

#include <gtest/gtest.h>

#include "Brask/utf8.h"

namespace brask {
namespace {

TEST(Pattern, MatchesAsViPatternsDo) {
  struct Case {
    const char* pattern;
    const char* line;
    bool match;
  };
  // C++ doubles each backslash here: "\\(x\\)\\+" is the pattern \(x\)\+, a repeated group found
  // in "xxx", while plain (x) needs the parentheses in the line.
  for (const Case& c : std::initializer_list<Case>{
           {"a.c", "abc", true},
           {"a\\.c", "abc", false},
           {"a\\.c", "a.c", true},
           {"(x)", "(x)", true},
           {"(x)", "x", false},
           {"\\(x\\)\\+", "xxx", true},
           {"^*", "*star", true},
           {"^*", "star", false},
           {"x$y", "x$y", true},
           {"x$\\|^y", "ax", true},
           {"x$\\|^y", "yes", true},
           {"x$\\|^y", "axe", false},
           {"[]a]", "]", true},
           {"[^[:digit:]]", "123", false},
           {"[^[:digit:]]", "12a", true},
           {"[a-z", "[a-z", true},
           {"\\<is\\>", "this", false},
           {"\\<is\\>", "it is", true},
           {"\\cHELLO", "hello", true},
           {"a+b?", "a+b?", true},
           {"a\\=b", "b", true},
           {"tab\\there", "tab\there", true},
           {"caf\xc3\xa9", "un caf\xc3\xa9", true},
       }) {
    auto p = Pattern::compile(c.pattern, false);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(p->matches(Line::of(fromUtf8(c.line))), c.match)
        << c.pattern << " on " << c.line;
  }
}

TEST(Pattern, CaseAndInvalidPatterns) {
  // \C in the pattern overrides the ignoreCase argument.
  auto ic = Pattern::compile("\\Chello", true);
  ASSERT_TRUE(ic);
  EXPECT_FALSE(ic->matches(Line::of(U"HELLO")));
  EXPECT_TRUE(Pattern::compile("hello", true)->matches(Line::of(U"HELLO")));
  for (const char* bad : {"a\\(", "a\\{2}", "\\n", "\\1", "\\zs", "\\v", "\\_s", "\\@="}) {
    auto p = Pattern::compile(bad, false);
    ASSERT_FALSE(p) << bad;
    EXPECT_EQ(p.error().message, std::string("E383: Invalid search string: ") + bad);
  }
}

TEST(Pattern, MatchesAreInCodePointColumns) {
  auto p = Pattern::compile("b*", false);
  ASSERT_TRUE(p);
  auto ms = p->matchesIn(Line::of(U"\u00e9bbc"));
  // An empty match at 0, "bb" at 1 to 3, then an empty one at the end; none is reported at 3,
  // where "bb" stopped.
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[0].start, 0);
  EXPECT_EQ(ms[0].end, 0);
  EXPECT_EQ(ms[1].start, 1);
  EXPECT_EQ(ms[1].end, 3);
  EXPECT_EQ(ms[2].start, 4);
}

}  // namespace
}  // namespace brask
