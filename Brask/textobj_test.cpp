/*
 * Checks what each object selects by applying an operator to it and comparing text, cursor and
 * register. The sixth field of a row is the text taken, with "(none)" where the register stays
 * unset. A fixture replaces the table where the modified flag matters.
 */
#include <gtest/gtest.h>

#include "Brask/keytable_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;
using tests::expectKeys;

// On a word with blanks on both sides, the inner form leaves both and the outer one takes those
// after it. The last word has none after it, so the blank before goes and the cursor falls back to
// column 2.
TEST(TextObject, Words) {
  expectKeys({
      {"one two three", {0, 5}, "diw", "one  three", {0, 4}, "two"},
      {"one two three", {0, 5}, "daw", "one three", {0, 4}, "two "},
      {"one two", {0, 5}, "daw", "one", {0, 2}, " two"},  // no blank after: the one before
      {"one   two", {0, 4}, "diw", "onetwo", {0, 3}, "   "},
      {"one   two", {0, 4}, "daw", "one", {0, 2}, "   two"},
      {"a.b c", {0, 0}, "diW", " c", {0, 0}, "a.b"},
      {"a.b c", {0, 0}, "diw", ".b c", {0, 0}, "a"},
      {"one two three four", {0, 0}, "d3iw", " three four", {0, 0}, "one two"},
      {"one two three four", {0, 0}, "d2aw", "three four", {0, 0}, "one two "},
      {"one two", {0, 1}, "ciwX<Esc>", "X two", {0, 0}, "one"},
      {"one two", {0, 1}, "yiw", "one two", {0, 0}, "one"},
      {"", {0, 0}, "diw", "", {0, 0}, "(none)"},
  });
}

// A sentence may run over a line break, which is then part of the text taken. Paragraph rows end
// their register text with a break because whole lines are taken.
TEST(TextObject, SentencesAndParagraphs) {
  expectKeys({
      {"One. Two two. Three.", {0, 7}, "dis", "One.  Three.", {0, 5}, "Two two."},
      {"One. Two two. Three.", {0, 7}, "das", "One. Three.", {0, 5}, "Two two. "},
      {"One. Two two. Three.", {0, 16}, "das", "One. Two two.", {0, 12}, " Three."},
      {"One. Two", {0, 1}, "dis", " Two", {0, 0}, "One."},
      {"One. Two|three. Four", {0, 6}, "das", "One. Four", {0, 5}, "Two|three. "},
      {"a|b||c|d", {0, 0}, "dip", "|c|d", {0, 0}, "a|b|"},
      {"a|b||c|d", {1, 0}, "dap", "c|d", {0, 0}, "a|b||"},
      {"a|b||c|d", {3, 0}, "dap", "a|b", {1, 0}, "|c|d|"},
      {"a||b||c", {0, 0}, "d3ip", "|c", {0, 0}, "a||b|"},
      {"a|b||c", {0, 0}, "yap", "a|b||c", {0, 0}, "a|b||"},
  });
}

// A cursor on either bracket of a pair belongs to that pair, so in "f(a, (b), c)" columns 1 and 11
// reach the outer one. Outside a pair nothing happens, but quotes look ahead on the line.
TEST(TextObject, BracketsAndQuotes) {
  expectKeys({
      {"f(a, (b), c)", {0, 3}, "di(", "f()", {0, 2}, "a, (b), c"},
      {"f(a, (b), c)", {0, 6}, "di)", "f(a, (), c)", {0, 6}, "b"},
      {"f(a, (b), c)", {0, 6}, "d2ib", "f()", {0, 2}, "a, (b), c"},
      {"f(a, (b), c)", {0, 6}, "da(", "f(a, , c)", {0, 5}, "(b)"},
      {"f(a, (b), c)", {0, 1}, "dab", "f", {0, 0}, "(a, (b), c)"},
      {"f(a, (b), c)", {0, 11}, "di(", "f()", {0, 2}, "a, (b), c"},
      {"x{a}", {0, 2}, "diB", "x{}", {0, 2}, "a"},
      {"x{a}", {0, 2}, "da{", "x", {0, 0}, "{a}"},
      {"if {|  a|  b|}", {1, 0}, "di{", "if {|}", {1, 0}, "  a|  b|"},
      {"x[1][2]", {0, 2}, "di[", "x[][2]", {0, 2}, "1"},
      {"<a><b>", {0, 4}, "da<lt>", "<a>", {0, 2}, "<b>"},
      {"x(a)", {0, 0}, "di(", "x(a)", {0, 0}, "(none)"},
      {"()", {0, 0}, "ci(X<Esc>", "(X)", {0, 1}, "(none)"},
      {"say \"hi there\" now", {0, 6}, "di\"", "say \"\" now", {0, 5}, "hi there"},
      {"say \"hi there\" now", {0, 6}, "da\"", "say now", {0, 4}, "\"hi there\" "},
      {"say 'a' 'b'", {0, 0}, "di'", "say '' 'b'", {0, 5}, "a"},  // before the first: the next one
      {"x `c \\` d` y", {0, 3}, "di`", "x `` y", {0, 3}, "c \\` d"},
      {"say \"hi\"", {0, 7}, "da\"", "say", {0, 2}, " \"hi\""},
  });
}

TEST(TextObject, AnEmptyObjectIsNoChangeButToChange) {
  EditorFixture f;
  f.load("()");
  f.type("di(yi(");
  EXPECT_FALSE(f.ed.modified());
  EXPECT_FALSE(f.ed.reg(U'"'));
  // This comes last because the modified flag stays set: changing an empty object counts as a
  // change even with nothing typed.
  f.type("ci(<Esc>");
  EXPECT_TRUE(f.ed.modified());
}

// The object sets both ends of the selection, and a paragraph also makes it linewise.
TEST(TextObject, InVisualMode) {
  expectKeys({
      {"one two three", {0, 5}, "viwd", "one  three", {0, 4}, "two"},
      {"one two three", {0, 5}, "vawy", "one two three", {0, 4}, "two "},
      {"f(a, b)", {0, 3}, "vi(y", "f(a, b)", {0, 2}, "a, b"},
      {"a|b||c", {0, 0}, "vipd", "|c", {0, 0}, "a|b|"},
      {"say \"hi\" x", {0, 5}, "vi\"U", "say \"HI\" x", {0, 5}, "(none)"},
  });
}

}  // namespace
}  // namespace brask
