/*
 * Types ":s", its repeats and the answers to its confirm questions into an editor as keys, and
 * checks the buffer, the message and the cursor line that result. runCases gives each table row an
 * editor of its own, so no pattern, replacement or flag passes from one row to the next, while the
 * commands within a row build on each other. What a row cannot express, such as cell attributes,
 * NUL bytes, marks and direct calls of expandTilde and expandRep, has its own test.
 */
#include "Brask/substitute.h"

#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

struct Case {
  const char* text;     // lines joined by "|", cursor on the first
  const char* keys;
  const char* after;    // lines joined by "|"
  const char* message;
  std::int64_t line;    // the cursor line afterwards (1-based)
};

void runCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EditorFixture f;
    std::string text = c.text;
    for (char& ch : text)
      if (ch == '|') ch = '\n';
    f.load(text);
    f.type(c.keys);
    EXPECT_EQ(f.barred(), c.after) << c.keys;
    EXPECT_EQ(f.ed.message(), c.message) << c.keys;
    EXPECT_EQ(f.cursor().line + 1, c.line) << c.keys;
  }
}

TEST(Substitute, ConfirmAsksForEachMatch) {
  // "a" takes the match asked for and all after it, so "na" replaces three of four. "l" takes its
  // match and stops, so "nl" does not ask about the second line. One or two substitutions leave
  // the message empty. Under ":g" a declined match still counts as found, so "ny" goes on to the
  // next line.
  runCases({
      {"a a|a a", ":%s/a/b/gc<CR>yyyy", "b b|b b", "4 substitutions on 2 lines", 2},
      {"a a|a a", ":%s/a/b/gc<CR>nyny", "a b|a b", "", 2},
      {"a a|a a", ":%s/a/b/gc<CR>nnnn", "a a|a a", "", 1},  // all declined: no error, the cursor stays
      {"a a|a a", ":%s/a/b/gc<CR>na", "a b|b b", "3 substitutions on 2 lines", 2},
      {"a a|a a", ":%s/a/b/gc<CR>yq", "b a|a a", "", 1},
      {"a a|a a", ":%s/a/b/gc<CR>nl", "a b|a a", "", 1},
      {"a a|a a", ":%s/a/b/gc<CR>y<Esc>", "b a|a a", "", 1},
      {"a a|a a", ":%s/a/b/c<CR>yxy", "b a|b a", "", 2},  // other keys ask again
      {"a a|a a", ":%s/a/b/gc<CR>yyyyu", "a a|a a", "", 1},  // one undo step
      {"xa|a", ":g/a/s//b/c<CR>ny", "xa|b", "", 2},
      {"a|a|a", ":g/a/s//b/c<CR>yq", "b|a|a", "", 2},  // q stops the whole :g
      {"a|a|a", ":g/a/s//b/c<CR>nyyu", "a|a|a", "", 1},  // one undo step
  });
}

TEST(Substitute, ConfirmShowsTheMatch) {
  EditorFixture f;
  f.load("xx ab ab");
  // "n" declines the first match, and the keys end while the second, at columns 6 and 7, is asked
  // for.
  f.screen.type(":s/ab/Z/gc<CR>n");
  (void)f.ed.run();
  EXPECT_EQ(f.screen.row(9), "replace with Z (y/n/a/q/l)?");
  EXPECT_EQ(f.screen.cursorX, 6);
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(f.screen.cell(x, 0).attr, x == 6 || x == 7 ? harbex::screen::AttrReverse : 0) << x;
}

TEST(Substitute, PatternsReplacementsAndMessages) {
  runCases({
      {"a a a|a", ":s/a/b/<CR>", "b a a|a", "", 1},
      {"a a|a", ":%s/a/b/g<CR>", "b b|b", "3 substitutions on 2 lines", 2},
      {"a a|x", ":%s/a/b/g<CR>", "b b|x", "", 1},
      {"abc", ":s/b*/-/g<CR>", "-a-c", "", 1},
      {"abc", ":s/x*/-/g<CR>", "-a-b-c", "3 substitutions on 1 line", 1},
      {"aa", ":s/a/b/gg<CR>", "ba", "", 1},
      {"aa", ":s/a/b/c<CR>", "aa", "", 1},  // the input ends while it asks: as q
      {"hello world", ":s/\\(\\w\\+\\) \\(\\w\\+\\)/\\2 \\1/<CR>", "world hello", "", 1},
      {"one two three", ":s/\\w\\+/\\u&/g<CR>", "One Two Three", "3 substitutions on 1 line", 1},
      {"abc def", ":s/.*/\\U&\\E!/<CR>", "ABC DEF!", "", 1},
      {"ABC", ":s/\\w*/\\L\\u&/<CR>", "Abc", "", 1},
      {"a&b", ":s/&/\\&\\&/<CR>", "a&&b", "", 1},
      {"ab", ":s/\\(x\\)\\=b/[\\1\\9\\\\]/<CR>", "a[\\]", "", 1},
      {"a,b,c|z", ":s/,/\\r/g<CR>", "a|b|c|z", "", 3},
      {"a,b|z", ":%s/,/\\r/<CR>u", "a,b|z", "", 1},
      {"ab a", ":s/b/yy/<CR>:s/a/~x/<CR>", "yyxyy a", "", 1},
      {"a~", ":s/\\~/t/<CR>", "at", "", 1},
      {"abc", ":s/zzz/y/<CR>", "abc", "E486: Pattern not found: zzz", 1},
      {"abc", ":s/zzz/y/e<CR>", "abc", "", 1},
      {"a a|a", ":%s/a/b/gn<CR>", "a a|a", "3 matches on 2 lines", 1},
      {"a a|a", ":%s/a/b/n<CR>", "a a|a", "2 matches on 2 lines", 1},
      {"a|x", ":%s/a/b/n<CR>", "a|x", "1 match on 1 line", 1},
      {"a|a|a|a", ":s/a/b/ 2<CR>", "b|b|a|a", "", 2},
      {"a|a|a|a", ":s/a/b/<CR>:s 3<CR>", "b|b|b|a", "", 3},
      {"a|a|a|a", ":s/a/b/ x<CR>", "a|a|a|a", "E488: Trailing characters: x", 1},
      {"a a|a a|a a", ":s/a/b/g<CR>j:&&<CR>j:&<CR>", "b b|b b|b a", "", 3},
      {"a a|a a", ":s/a/b/g<CR>j:~<CR>", "b b|b a", "", 2},
      {"a a|a a", ":s/a/b/g<CR>j:s &<CR>", "b b|b b", "", 2},
      {"a a|a a", ":s/a/b/<CR>j&", "b a|b a", "", 2},
      {"a|b", ":s<CR>", "a|b", "E35: No previous regular expression", 1},
      {"a|b", ":s//x/<CR>", "a|b", "E35: No previous regular expression", 1},
      {"ab|ab", "/b<CR>:s//x/<CR>", "ax|ab", "", 1},
      {"ab", ":s\"a\"b\"<CR>", "ab", "E146: Regular expressions can't be delimited by letters", 1},
      {"ab", ":s#a#/#<CR>", "/b", "", 1},
      {"a/b", ":s/\\//-/<CR>", "a-b", "", 1},
      {"ab", ":s/a/x/p<CR>", "xb", "xb", 1},
      {"Ab", ":s/a/x/i<CR>", "xb", "", 1},
      {"Ab", ":se ic<CR>:s/a/x/I<CR>", "Ab", "E486: Pattern not found: a", 1},
      {"ab", ":s/a\\(/x/<CR>", "ab", "E383: Invalid search string: a\\(", 1},
      {"nnn", ":%s/\\n//<CR>", "nnn", "E383: Invalid search string: \\n", 1},
      {"caf\xc3\xa9 \xc3\xa9t\xc3\xa9", ":s/\xc3\xa9/\\U&/g<CR>", "caf\xc3\x89 \xc3\x89t\xc3\x89",
       "3 substitutions on 1 line", 1},
  });
}

TEST(Substitute, NewlineInTheReplacementIsANul) {
  EditorFixture f;
  f.load("a,b\n");
  f.type(":s/,/\\n/<CR>");
  // The length is given because a string built from the bare literal would end at the NUL.
  EXPECT_EQ(f.text(), std::string("a\0b", 3));
}

TEST(Substitute, AllChangesAreOneUndoStepAndKeepLineIds) {
  EditorFixture f;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += (i % 7 == 0 ? "x a\n" : "y\n");
  f.load(text);
  f.type("50Gma:%s/a/b/g<CR>");
  // Every seventh line from index 0 to 4998 holds an "a", which makes 4998 / 7 + 1 = 715.
  EXPECT_EQ(f.ed.message(), "715 substitutions on 715 lines");
  EXPECT_EQ(f.cursor().line, 4998);
  f.type("'a");
  // Index 49 is a multiple of 7, so the marked line is itself changed; the mark still finds it
  // because the first piece of a changed line keeps the old id.
  EXPECT_EQ(f.cursor().line, 49);
  f.type("u");
  EXPECT_EQ(f.text() + "\n", text);
}

TEST(Substitute, ExpandTildeAndReplacement) {
  EXPECT_EQ(expandTilde("~x~", "ab"), "abxab");
  // The pair of backslashes is copied as a unit, so the tilde after it is free and expands.
  EXPECT_EQ(expandTilde("\\~x\\\\~", "ab"), "\\~x\\\\ab");
  std::string out;
  std::vector<Pattern::Span> groups = {{0, 5}, {0, 2}, {-1, -1}};
  expandRep(U"<\\1|\\2|\\u&|\\t\\", "hello", groups, out);
  EXPECT_EQ(out, "<he||Hello|\t\\");
}

}  // namespace
}  // namespace brask
