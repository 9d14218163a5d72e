/*
 * Runs key sequences through the editor by tables: each row gives a text, a cursor, the keys, and
 * the text and cursor expected after them. A "|" in a text stands for a line break, and positions
 * are a line and a column, both from 0. The rows need no order, as each brings its own starting
 * text.
 */
#include <gtest/gtest.h>

#include "Brask/keytable_testing.h"

namespace brask {
namespace {

using tests::expectKeys;

TEST(TextMotion, ParagraphsAndSentences) {
  expectKeys({
      {"a|b||c|d||e", {0, 0}, "}", "a|b||c|d||e", {2, 0}},
      {"a|b||c|d||e", {0, 0}, "2}", "a|b||c|d||e", {5, 0}},
      {"a|b||c|d||e", {0, 0}, "9}", "a|b||c|d||e", {6, 0}},  // past the last: the end
      {"a|b||c|d||e", {6, 0}, "{", "a|b||c|d||e", {5, 0}},
      {"a|b||c|d||e", {6, 0}, "3{", "a|b||c|d||e", {0, 0}},
      {"a|b|||c", {0, 0}, "}", "a|b|||c", {2, 0}},
      {"a|b||c|d||e", {1, 0}, "}", "a|b||c|d||e", {2, 0}},
      {"a|b||c|d||e", {2, 0}, "}", "a|b||c|d||e", {5, 0}},
      {"a|b||c|d||e", {5, 0}, "{", "a|b||c|d||e", {2, 0}},
      {"a|b||c", {0, 0}, "d}", "|c", {0, 0}},  // whole lines
      {"ab|b||c", {0, 1}, "d}", "a||c", {0, 0}},
      {"One. Two three. Four", {0, 0}, ")", "One. Two three. Four", {0, 5}},
      {"One. Two three. Four", {0, 0}, "2)", "One. Two three. Four", {0, 16}},
      {"One. Two three. Four", {0, 10}, "(", "One. Two three. Four", {0, 5}},
      {"One. Two three. Four", {0, 5}, "(", "One. Two three. Four", {0, 0}},
      {"One. Two|three. Four", {0, 5}, ")", "One. Two|three. Four", {1, 7}},
      {"A (b.) c", {0, 0}, ")", "A (b.) c", {0, 7}},
      {"e.g.x y", {0, 0}, ")", "e.g.x y", {0, 6}},  // no blank after the stop: one sentence
      {"a.||b", {0, 0}, ")", "a.||b", {1, 0}},
      {"a.||b", {0, 0}, "2)", "a.||b", {2, 0}},
      {"a.||b", {2, 0}, "(", "a.||b", {1, 0}},
      {"One. Two", {0, 0}, "d)", "Two", {0, 0}},
  });
}

// The word "foo" stands at columns 0 and 8 of the first line and at 7 of the second; "foobar" must
// never match. A search that runs off one end of the text goes on from the other.
TEST(TextMotion, WordUnderTheCursor) {
  expectKeys({
      {"foo bar foo|foobar foo", {0, 0}, "*", "foo bar foo|foobar foo", {0, 8}},
      {"foo bar foo|foobar foo", {0, 1}, "2*", "foo bar foo|foobar foo", {1, 7}},
      {"foo bar foo|foobar foo", {0, 8}, "*", "foo bar foo|foobar foo", {1, 7}},
      {"foo bar foo|foobar foo", {1, 7}, "*", "foo bar foo|foobar foo", {0, 0}},  // wraps
      {"foo bar foo|foobar foo", {0, 9}, "#", "foo bar foo|foobar foo", {0, 0}},
      {"foo bar foo|foobar foo", {0, 0}, "#", "foo bar foo|foobar foo", {1, 7}},
      {"  x.y x", {0, 0}, "*", "  x.y x", {0, 6}},  // the next word on the line
      {"foo bar foo", {0, 0}, "*N", "foo bar foo", {0, 0}},
      {"foo bar foo", {0, 0}, "d*", "foo", {0, 0}},
      {"a  ", {0, 1}, "*", "a  ", {0, 1}},  // nothing after: no move
      {"Foo x foo", {0, 0}, ":set ic scs<CR>*", "Foo x foo", {0, 6}},  // smartcase is not for *
      {"Foo x foo Foo", {0, 0}, "*", "Foo x foo Foo", {0, 10}},
  });
}

// Backspace gives back the character that was overwritten: after "xyz" over "bcd", two of them
// restore "d" and "c". A line break overwrites nothing, so in "abcd" the "y" typed after it takes
// the place of "c".
TEST(TextMotion, ReplaceMode) {
  expectKeys({
      {"abcdef", {0, 1}, "Rxy<Esc>", "axydef", {0, 2}},
      {"abc", {0, 1}, "Rxyz<Esc>", "axyz", {0, 3}},  // past the end: added
      {"abcdef", {0, 1}, "Rxyz<BS><BS><Esc>", "axcdef", {0, 1}},
      {"abc", {0, 2}, "Rxy<BS><BS><Esc>", "abc", {0, 1}},
      {"abcdef", {0, 0}, "2Rxy<Esc>", "xyxyef", {0, 3}},
      {"abcd", {0, 1}, "Rx<CR>y<Esc>", "ax|yd", {1, 0}},
      {"abcdef abcdef", {0, 0}, "Rxy<Esc>w.", "xycdef xycdef", {0, 8}},
      {"abcdef", {0, 0}, "Rxyz<Esc>u", "abcdef", {0, 0}},
  });
}

// The number at or after the cursor changes and the cursor ends on its last digit. Leading zeros
// keep the width, so 010 less 11 is -001, and a number too large for 64 bits stops at the largest
// signed value.
TEST(TextMotion, AddToNumbers) {
  expectKeys({
      {"x 41 y", {0, 0}, "<C-a>", "x 42 y", {0, 3}},
      {"x 41 y", {0, 3}, "<C-x>", "x 40 y", {0, 3}},
      {"x 41 y", {0, 0}, "5<C-a>", "x 46 y", {0, 3}},
      {"x 9 y", {0, 0}, "<C-a>", "x 10 y", {0, 3}},
      {"x -3 y", {0, 0}, "5<C-a>", "x 2 y", {0, 2}},
      {"x 3 y", {0, 0}, "5<C-x>", "x -2 y", {0, 3}},
      {"x-1", {0, 0}, "<C-a>", "x0", {0, 1}},
      {"a1b22", {0, 2}, "<C-a>", "a1b23", {0, 4}},
      {"007", {0, 0}, "<C-a>", "008", {0, 2}},
      {"010", {0, 0}, "11<C-x>", "-001", {0, 3}},
      {"no digits", {0, 0}, "<C-a>", "no digits", {0, 0}},
      {"99999999999999999999", {0, 0}, "<C-a>", "9223372036854775807", {0, 18}},
      {"n=1", {0, 0}, "<C-a>..u", "n=3", {0, 2}},
  });
}

}  // namespace
}  // namespace brask
