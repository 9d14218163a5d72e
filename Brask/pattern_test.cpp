/*
 * Checks pattern translation, the matches within one line, the chunked scan of a tree and the
 * wrapping searches. Table cases compile a pattern and try it on a single line; the scan tests
 * build trees through LineTree::Builder and compare the line indexes given to the callback with a
 * list made beforehand. Backward scans are reversed before that comparison, so one list serves
 * both directions.
 */
#include "Brask/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Brask/utf8.h"

namespace brask {
namespace {

// The anchor cases rest on position: ^ and $ anchor at the ends of the pattern or next to \|,
// while the $ in x$y stands for itself, as does the star straight after ^. A bracket that is not
// closed, as in [a-z, is literal text.
TEST(Pattern, MatchesAsViPatternsDo) {
  struct Case {
    const char* pattern;
    const char* line;
    bool match;
  };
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
    // Case counts here, so \cHELLO finds hello only because the escape inside the pattern
    // overrides the false passed in.
    auto p = Pattern::compile(c.pattern, false);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(p->matches(Line::of(fromUtf8(c.line))), c.match)
        << c.pattern << " on " << c.line;
  }
}

TEST(Pattern, CaseAndInvalidPatterns) {
  // The reverse override: \C makes case count although true is passed, so HELLO is refused.
  auto ic = Pattern::compile("\\Chello", true);
  ASSERT_TRUE(ic);
  EXPECT_FALSE(ic->matches(Line::of(U"HELLO")));
  EXPECT_TRUE(Pattern::compile("hello", true)->matches(Line::of(U"HELLO")));
  for (const char* bad : {"a\\(", "a\\{2}", "\\n", "\\1", "\\zs", "\\v", "\\_s", "\\@="}) {
    auto p = Pattern::compile(bad, false);
    ASSERT_FALSE(p) << bad;
    // The message repeats the pattern exactly as typed, not its translated form.
    EXPECT_EQ(p.error().message, std::string("E383: Invalid search string: ") + bad);
  }
}

TEST(Pattern, MatchesAreInCodePointColumns) {
  auto p = Pattern::compile("b*", false);
  ASSERT_TRUE(p);
  // The first character takes two bytes in UTF-8 but one column, so bb is reported at 1 to 3. The
  // empty match at column 3 is dropped because bb ended there, which leaves the empty ones at 0
  // and at the line end, 4.
  auto ms = p->matchesIn(Line::of(U"\u00e9bbc"));
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[0].start, 0);
  EXPECT_EQ(ms[0].end, 0);
  EXPECT_EQ(ms[1].start, 1);
  EXPECT_EQ(ms[1].end, 3);
  EXPECT_EQ(ms[2].start, 4);
}

// Line::of makes each line separately; ids count up from 1 in line order.
LineTree treeOf(const std::vector<std::u32string>& lines) {
  LineTree::Builder b;
  LineId id = 0;
  for (const auto& l : lines) b.add(Line::of(l), ++id);
  return b.finish();
}

// The lines that scanLines passes on are exactly those that match on their
// own, in either direction, however the lines fall into chunks, and for
// plain text however they are stored: each on its own, or loaded together
// in shared blocks with lines of wider characters, empty lines and edited
// lines (stored elsewhere) among them.
TEST(Pattern, ScanningByChunksFindsWhatLinesFind) {
  std::vector<std::u32string> lines;
  for (int i = 0; i < 3000; ++i) {
    std::u32string l = i % 97 == 0 ? U"ab" : i % 13 == 0 ? U"b" : i % 29 == 0 ? U"w\u20acab" : U"x\u00e9y";
    if (i % 11 == 0) l.clear();
    // At 70,001 bytes this line alone exceeds the 65,536 a chunk aims for, so scanLines takes
    // fewer lines in the chunk that follows.
    if (i % 500 == 0) l = std::u32string(70000, U'z') + U"a";
    lines.push_back(l);
  }
  LineLoader loader;
  LineTree::Builder loaded;
  for (size_t i = 0; i < lines.size(); ++i)
    loaded.add(i % 7 == 3 ? Line::of(lines[i]) : loader.codes(lines[i]), static_cast<LineId>(i + 1));
  const LineTree trees[] = {treeOf(lines), loaded.finish()};
  // Some of these must find nothing: q, zzz$ (the long lines end in a) and yx, whose letters meet
  // only across a line end in the joined text.
  for (const char* pat : {"^b$", "a", "\\<b", "zzz$", "[^x]$", "^$", "y$\\|^a", "q", "ab", "x\u00e9y",
                          "\u20acb", "zza", "yx"}) {
    auto p = Pattern::compile(pat, false);
    ASSERT_TRUE(p) << pat;
    std::vector<size_t> want;
    for (size_t i = 0; i < lines.size(); ++i)
      if (p->matches(Line::of(lines[i]))) want.push_back(i);
    for (const LineTree& text : trees) {
      for (bool back : {false, true}) {
        std::vector<size_t> got;
        // Returning false keeps the scan going, so got collects the whole range.
        p->scanLines(text, 0, lines.size(), back, [&](size_t i, std::string_view) {
          got.push_back(i);
          return false;
        });
        if (back) std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, want) << pat << (back ? " backwards" : "") << (&text == trees ? "" : ", loaded");
      }
    }
  }
}

// A long buffer is searched for plain text partly on other threads: the
// lines found still come in order, in both directions, and a search stops
// at the first one.
TEST(Pattern, PlainTextInALongBufferFoundInOrder) {
  LineLoader loader;
  LineTree::Builder b;
  std::vector<size_t> want;
  const size_t n = 600000;
  for (size_t i = 0; i < n; ++i) {
    // Hits fall on 7, 4106, 8205 and so on, plus the last line, so the very end of the range is
    // covered too.
    bool hit = i % 4099 == 7 || i == n - 1;
    if (hit) want.push_back(i);
    std::string text = hit ? "a needle here" : i % 3 ? "plain line of text" : "";
    b.add(i % 1000 == 5 ? Line::ofLatin1(text + "\xe9") : loader.latin1(text), static_cast<LineId>(i + 1));
  }
  LineTree text = b.finish();
  auto p = Pattern::compile("needle", false);
  ASSERT_TRUE(p);
  for (bool back : {false, true}) {
    std::vector<size_t> got;
    // The result is false although lines matched, since it tells only whether the callback stopped
    // the scan.
    EXPECT_FALSE(p->scanLines(text, 0, n, back, [&](size_t i, std::string_view line) {
      EXPECT_EQ(line, "a needle here");
      got.push_back(i);
      return false;
    }));
    if (back) std::reverse(got.begin(), got.end());
    EXPECT_EQ(got, want) << (back ? "backwards" : "forwards");
  }
  size_t stopped = 0;
  EXPECT_TRUE(p->scanLines(text, 200000, n, false, [&](size_t i, std::string_view) {
    stopped = i;
    return true;
  }));
  EXPECT_EQ(stopped, *std::lower_bound(want.begin(), want.end(), size_t{200000}));
}

TEST(Pattern, SearchesWrapAroundTheBuffer) {
  LineTree text = treeOf({U"one x", U"two", U"x three", U"four"});
  auto p = Pattern::compile("x", false);
  ASSERT_TRUE(p);
  struct Case {
    std::int64_t line, col;
    bool back;
    std::int64_t foundLine, foundCol;
    bool wrapped;
  };
  // A match under the cursor does not count: from (0, 4) forward the answer is (2, 0), and from
  // (2, 0) backward it is (0, 4). Going on past either end of the buffer sets wrapped.
  for (const Case& c : std::initializer_list<Case>{
           {0, 0, false, 0, 4, false},
           {0, 4, false, 2, 0, false},
           {2, 0, false, 0, 4, true},
           {3, 0, false, 0, 4, true},
           {2, 3, true, 2, 0, false},
           {2, 0, true, 0, 4, false},
           {0, 4, true, 2, 0, true},
       }) {
    auto f = c.back ? p->searchBack(text, c.line, c.col) : p->searchFwd(text, c.line, c.col);
    ASSERT_TRUE(f) << c.line << "," << c.col;
    EXPECT_EQ(f->line, c.foundLine) << c.line << "," << c.col << " back " << c.back;
    EXPECT_EQ(f->col, c.foundCol) << c.line << "," << c.col << " back " << c.back;
    EXPECT_EQ(f->wrapped, c.wrapped) << c.line << "," << c.col << " back " << c.back;
  }
  // The only match lies before the cursor on its own line.
  LineTree one = treeOf({U"x here", U"none"});
  auto f = p->searchFwd(one, 0, 3);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->line, 0);
  EXPECT_EQ(f->col, 0);
  EXPECT_TRUE(f->wrapped);
  EXPECT_FALSE(Pattern::compile("q", false)->searchFwd(one, 0, 0));
}

}  // namespace
}  // namespace brask
