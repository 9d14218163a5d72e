#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

// from is where the cursor is put after loading text, and cursor is where it must stand once the
// keys have run. want is the whole buffer, not just the changed line.
struct EditCase {
  const char* text;
  Pos from;
  const char* keys;
  const char* want;
  Pos cursor;
};

void expectEdits(std::initializer_list<EditCase> cases) {
  for (const EditCase& c : cases) {
    // A new fixture for each row keeps registers, options, undo steps and the "." command of one
    // row out of the next.
    EditorFixture f;
    f.load(c.text);
    f.ed.setCursor(c.from);
    f.type(c.keys);
    EXPECT_EQ(f.text(), c.want) << ::testing::PrintToString(c.text) << " keys " << c.keys;
    EXPECT_EQ(f.cursor(), c.cursor) << ::testing::PrintToString(c.text) << " keys " << c.keys << " cursor "
                                    << f.cursor().line << "," << f.cursor().col;
  }
}

TEST(Operator, DeleteChangeAndYankOverMotions) {
  expectEdits({
      {"one two three", {0, 0}, "dw", "two three", {0, 0}},
      {"one two", {0, 4}, "dw", "one ", {0, 3}},  // the last word: up to the line end only
      {"one two\nthree", {0, 4}, "dw", "one \nthree", {0, 3}},
      {"foo\nbar", {0, 0}, "dw", "\nbar", {0, 0}},
      {"a b c d e f g", {0, 0}, "2d3w", "g", {0, 0}},
      // After a register prefix a digit is the motion key: nothing happens.
      {"a b c d e f g", {0, 0}, "d\"a2w", "a b c d e f g", {0, 2}},
      {"a b c", {0, 0}, "d\"aw\"aP", "a b c", {0, 1}},
      {"one two three", {0, 0}, "cwxx<Esc>", "xx two three", {0, 1}},
      {"a   b", {0, 0}, "cwX<Esc>", "X   b", {0, 0}},  // one-letter word: only it
      {"a   b", {0, 1}, "cwX<Esc>", "aXb", {0, 1}},     // on blanks: like dw
      {"one two", {0, 0}, "d$", "", {0, 0}},
      {"one two", {0, 4}, "D", "one ", {0, 3}},
      {"one two", {0, 4}, "C!<Esc>", "one !", {0, 4}},
      {"abc\ndef\nghi", {0, 1}, "dj", "ghi", {0, 0}},
      {"abc\ndef\nghi", {2, 1}, "dk", "abc", {0, 0}},
      {"l1\nl2\nl3", {1, 0}, "3dd", "l1", {0, 0}},  // a count past the end: to the end
      {"only", {0, 2}, "dd", "", {0, 0}},
      {"  a\n  b\nc", {0, 0}, "dd", "  b\nc", {0, 2}},
      {"abc", {0, 1}, "dK", "abc", {0, 1}},  // not a motion: nothing
      {"abc", {0, 1}, "d<Esc>", "abc", {0, 1}},
      {"abcdef", {0, 1}, "dtf", "af", {0, 1}},
      {"abcdef", {0, 4}, "dFb", "aef", {0, 1}},
      {"x(a b)y", {0, 1}, "d%", "xy", {0, 1}},
      // An exclusive motion ending at a line start stops at the end of the
      // line before; from the first non-blank it takes whole lines.
      {"foo\nbar", {0, 0}, "d/bar<CR>", "bar", {0, 0}},
      {"foo x\nbar", {0, 4}, "d/bar<CR>", "foo \nbar", {0, 3}},
      {"one two", {0, 4}, "yb", "one two", {0, 0}},
      {"a\nb\nc", {2, 0}, "ykP", "a\nb\nc\nb\nc", {1, 0}},
      {"ab", {0, 0}, "yl3P", "aaaab", {0, 2}},
      {"ab\ncd", {0, 0}, "yyp", "ab\nab\ncd", {1, 0}},
      {"ab\ncd", {1, 1}, "yyP", "ab\ncd\ncd", {1, 0}},
      {"x", {0, 0}, "\"byy\"bp\"Byl\"bp", "x\nx\nx\nx", {2, 0}},
      {"  a\nb", {1, 0}, "<lt><lt>k>>", "\t  a\nb", {0, 3}},
      {"\t\tx", {0, 0}, "<lt><lt>", "\tx", {0, 1}},
      {"a\nb\nc", {0, 0}, ">j", "\ta\n\tb\nc", {0, 1}},
  });
}

// Too large a count is cut to what is there for x, ~ and J, but makes r do nothing: "4rz" at
// column 1 of "abcd" finds only three characters. "2r<CR>" puts one line break in place of both
// characters. J adds two blanks after a full stop, none after an existing blank or before ")", and
// leaves the cursor at the last joint.
TEST(Operator, EditingCommands) {
  expectEdits({
      {"abc", {0, 0}, "x", "bc", {0, 0}},
      {"abc", {0, 2}, "x", "ab", {0, 1}},
      {"abc", {0, 1}, "5x", "a", {0, 0}},
      {"", {0, 0}, "x", "", {0, 0}},
      {"abc", {0, 2}, "X", "ac", {0, 1}},
      {"abc", {0, 0}, "X", "abc", {0, 0}},
      {"abcd", {0, 1}, "2rz", "azzd", {0, 2}},
      {"abcd", {0, 1}, "4rz", "abcd", {0, 1}},  // too few characters
      {"abcd", {0, 1}, "2r<CR>", "a\nd", {1, 0}},
      {"abcd", {0, 1}, "r<C-v><Esc>", "a\x1b" "cd", {0, 1}},
      {"abcd", {0, 1}, "r<C-v><C-j>", "a\ncd", {1, 0}},  // never a line feed inside a line
      {"aBc\xc3\xa9", {0, 0}, "9~", "AbC\xc3\x89", {0, 3}},
      {"end.\n   word", {0, 0}, "J", "end.  word", {0, 4}},
      {"end \nword", {0, 0}, "J", "end word", {0, 4}},
      {"a\n)b", {0, 0}, "J", "a)b", {0, 1}},
      {"a\n\nb", {0, 0}, "3J", "a b", {0, 1}},
      {"a\nb", {1, 0}, "J", "a\nb", {1, 0}},
      {"a\nb\nc\nd", {0, 0}, "9J", "a b c d", {0, 5}},
      {"one", {0, 0}, "ix<Esc>", "xone", {0, 0}},
      {"one", {0, 0}, "ax<Esc>", "oxne", {0, 1}},
      {"one", {0, 0}, "Ax<Esc>", "onex", {0, 3}},
      {"  one", {0, 4}, "Ix<Esc>", "  xone", {0, 2}},
      {"one", {0, 0}, "ox<Esc>", "one\nx", {1, 0}},
      {"one", {0, 0}, "Ox<Esc>", "x\none", {0, 0}},
      {"abc", {0, 1}, "sX<Esc>", "aXc", {0, 1}},
      {"abc", {0, 1}, "Sxy<Esc>", "xy", {0, 1}},
      {"abc\ndef", {0, 1}, "2ccz<Esc>", "z", {0, 0}},
  });
}

// A count given to "." replaces the old one: "3x5." removes 3 + 5 = 8 of 11 characters. In the
// "ihello" row Escape leaves the cursor on the last o, column 4, so the repeat goes in before it:
// "hell", "hello", "o".
TEST(Operator, RepeatWithDot) {
  expectEdits({
      {"abcdefghijk", {0, 0}, "3x.", "ghijk", {0, 0}},
      {"abcdefghijk", {0, 0}, "3x5.", "ijk", {0, 0}},
      {"a b c", {0, 0}, "cwX<Esc>w.", "X X c", {0, 2}},
      {"", {0, 0}, "ihello<Esc>.", "hellhelloo", {0, 8}},
      {"a\nb\nc\nd", {0, 0}, "dd.", "c\nd", {0, 0}},
      {"one two", {0, 0}, "\"ayw$\"ap.", "one twoone one ", {0, 14}},
      {"abc", {0, 0}, "yl.", "abc", {0, 0}},  // a yank is not repeated
      {"ab", {0, 0}, "xu.", "b", {0, 0}},
  });
}

TEST(Insert, CountsKeysAndOptions) {
  expectEdits({
      {"", {0, 0}, "3ix<Esc>", "xxx", {0, 2}},
      {"", {0, 0}, "3oabc<Esc>", "\nabc\nabc\nabc", {3, 2}},
      {"", {0, 0}, "2iab<BS>c<Esc>", "acac", {0, 3}},
      {"a\nb", {1, 0}, "i<BS><Esc>", "ab", {0, 0}},
      {"a\nb", {0, 0}, "i<BS><Esc>", "a\nb", {0, 0}},
      {"word. second  ", {0, 0}, "A<C-w><Esc>", "word. ", {0, 5}},
      {"word. second  ", {0, 0}, "A<C-w><C-w><Esc>", "word", {0, 3}},
      {"abc def", {0, 0}, "A<C-u>x<Esc>", "x", {0, 0}},
      {"abc", {0, 1}, "i<Del><Esc>", "ac", {0, 0}},
      {"abc", {0, 0}, "i<End>!<Home>?<Esc>", "?abc!", {0, 0}},
      {"abc\nd", {0, 2}, "i<Down>x<Esc>", "abc\ndx", {1, 1}},
      {"ab", {0, 1}, "i<C-v><Tab><Esc>", "a\tb", {0, 1}},
      {"ab", {0, 1}, "i<C-v><Esc><Esc>", "a\x1b" "b", {0, 1}},
      {"ab", {0, 1}, "i<C-v><C-j><Esc>", "a\nb", {1, 0}},
      {"ab", {0, 1}, "i<C-v><C-t><Esc>", "a\x14" "b", {0, 1}},
      {"ab", {0, 1}, "i<C-v><C-d><C-v><C-c><Esc>", "a\x04\x03" "b", {0, 2}},
      // Ctrl-T and Ctrl-D shift the line by shiftwidth (8), the cursor stays
      // on its character; Ctrl-C leaves without the count's repetitions.
      {"ab", {0, 1}, "i<C-t><Esc>", "\tab", {0, 1}},
      {"\tab", {0, 1}, "i<C-d><Esc>", "ab", {0, 0}},
      {"ab", {0, 0}, "A<C-d>c<Esc>", "abc", {0, 2}},
      {"", {0, 0}, "3ix<C-c>", "x", {0, 0}},
      {"", {0, 0}, "3ox<C-c>", "\nx", {1, 0}},
      {"ab", {0, 0}, "a<CR><Esc>", "a\nb", {1, 0}},
  });
}

TEST(Insert, AutoindentAndExpandtab) {
  EditorFixture f;
  f.load("  foo");
  f.type(":set ai<CR>A<CR>x<Esc>");
  EXPECT_EQ(f.text(), "  foo\n  x");
  // Enter inside the indentation copies all of it before the rest.
  f.load("    bar");
  f.ed.setCursor({0, 2});
  f.type("i<CR><Esc>");
  EXPECT_EQ(f.text(), "  \n      bar");
  f.load("  foo");
  f.type("ox<Esc>");
  EXPECT_EQ(f.text(), "  foo\n  x");
  f.load("  foo");
  f.type("2ox<Esc>");  // not plain with autoindent: the keys are replayed
  EXPECT_EQ(f.text(), "  foo\n  x\n  x");
  f.load("abcdef");
  f.type(":set et ts=4<CR>A<Tab>x<Esc>");
  EXPECT_EQ(f.text(), "abcdef  x");
  f.type("A<C-v><Tab><Esc>");
  EXPECT_EQ(f.text(), "abcdef  x\t");
  f.load("a\nb");
  f.type(":set sw=2<CR>>j");
  EXPECT_EQ(f.text(), "  a\n  b");
  // Ctrl-T rounds to a multiple of shiftwidth; Ctrl-D at the start of an
  // autoindent takes one level off.
  f.load("  foo");
  f.type(":set ai et sw=4<CR>A<C-t><Esc>");
  EXPECT_EQ(f.text(), "    foo");
  f.type("o<C-t>x<CR><C-d>y<CR><C-d>z<Esc>");
  EXPECT_EQ(f.text(), "    foo\n        x\n    y\nz");
  f.type(":set noet ts=8<CR>ggA<C-t><C-t><Esc>");
  EXPECT_EQ(f.text(), "\t    foo\n        x\n    y\nz");
}

TEST(Insert, APasteGoesInAsItIsInOneUndoStep) {
  EditorFixture f;
  f.load("  ab");
  f.type(":set ai et<CR>");
  f.ed.setCursor({0, 3});
  // Line ends as terminals send them; no indentation is added and the tab
  // stays a tab.
  f.screen.type("i");
  // The lone CR and the CR LF pair each count as a single line break, so the paste makes three
  // lines, not four.
  f.screen.paste("1\t2\r3\r\n4");
  f.type("<Esc>");
  EXPECT_EQ(f.text(), "  a1\t2\n3\n4b");
  EXPECT_EQ(f.cursor(), (Pos{2, 0}));
  f.type("u");
  EXPECT_EQ(f.text(), "  ab");
  f.type(".");  // "." and counts insert the same text again
  EXPECT_EQ(f.text(), "  a1\t2\n3\n4b");
  f.load("x");
  f.screen.type("3a");
  f.screen.paste("yz");
  f.type("<Esc>");
  EXPECT_EQ(f.text(), "xyzyzyz");
}

TEST(Insert, APasteOutsideInsertMode) {
  EditorFixture f;
  f.load("abc");
  // In normal mode a paste is not taken as commands; nothing happens.
  f.screen.paste("dd");
  f.type("");
  EXPECT_EQ(f.text(), "abc");
  EXPECT_FALSE(f.ed.modified());
  // On the prompt it gives its first line, without control characters.
  f.screen.type(":");
  // The control character is dropped and the text after the CR is left out, so the prompt holds
  // "set nu" and the "dd" never reaches the buffer.
  f.screen.paste("set\x01 nu\rdd");
  f.type("<CR>");
  EXPECT_TRUE(f.ed.options().number);
  EXPECT_EQ(f.text(), "abc");
}

TEST(Insert, TooMuchRepeatedText) {
  EditorFixture f;
  f.load("");
  f.type("99999999ix<Esc>");
  // The x typed by hand stays; only the repeats are refused.
  EXPECT_EQ(f.text(), "x");
  EXPECT_EQ(f.ed.message(), "E1240: Resulting text too long");
}

TEST(Undo, StepsGenerationsAndLimits) {
  EditorFixture f;
  f.load("abc");
  f.type("u");
  EXPECT_EQ(f.ed.message(), "Already at oldest change");
  EXPECT_TRUE(f.ed.messageIsError());
  // Only two steps exist, so a count of 3 undoes both and gives no error. Being back at the loaded
  // text also clears the modified flag.
  f.type("xx3u");
  EXPECT_EQ(f.text(), "abc");
  EXPECT_EQ(f.ed.message(), "");
  EXPECT_FALSE(f.ed.modified());
  f.type("<C-r>");
  EXPECT_EQ(f.text(), "bc");
  EXPECT_TRUE(f.ed.modified());
  f.type("ux<C-r>");  // a change empties the redo list
  EXPECT_EQ(f.ed.message(), "Already at newest change");
  // A whole insertion is one step, and so is a repeat.
  f.load("");
  // The line break does not split the insertion, so the single u takes back just the repeat.
  f.type("ione<CR>two<Esc>.u");
  EXPECT_EQ(f.text(), "one\ntwo");
  f.type("u");
  EXPECT_EQ(f.text(), "");
  // At most 1000 steps are kept.
  f.load("");
  for (int i = 0; i < 1001; ++i) f.type("ix<Esc>");
  // Of the 1001 insertions the oldest step has been dropped, so undoing the 1000 others leaves the
  // first x.
  f.type("1000u");
  EXPECT_EQ(f.text(), "x");
  f.type("u");
  EXPECT_EQ(f.ed.message(), "Already at oldest change");
}

TEST(Undo, DeletedLinesComeBackWithTheirIds) {
  EditorFixture f;
  f.load("a\nb\nc");
  f.type("jmaggdGu'a");
  EXPECT_EQ(f.text(), "a\nb\nc");
  EXPECT_EQ(f.cursor(), (Pos{1, 0}));
  EXPECT_EQ(f.ed.message(), "");
}

TEST(Registers, YankDeleteAndAppend) {
  EditorFixture f;
  f.load("first line\nsecond");
  // A deletion within a line goes to the "-" and unnamed registers and leaves register 1 unset.
  // The whole-line deletions below go to 1 and push its old content to 2.
  f.type("x");
  EXPECT_EQ(f.ed.reg(U'-')->text, "f");
  EXPECT_EQ(f.ed.reg(U'"')->text, "f");
  EXPECT_FALSE(f.ed.reg(U'1'));
  f.type("dd");
  EXPECT_EQ(f.ed.reg(U'1')->text, "irst line\n");
  f.type("dd");
  EXPECT_EQ(f.ed.reg(U'1')->text, "second\n");
  EXPECT_EQ(f.ed.reg(U'2')->text, "irst line\n");
  f.load("one two");
  f.type("yy");
  EXPECT_EQ(f.ed.reg(U'0')->text, "one two\n");
  EXPECT_TRUE(f.ed.reg(U'0')->linewise);
  // Appending to a linewise register keeps it linewise, so the added "one " gets a line end of its
  // own.
  f.type("\"ayy\"Ayw");
  EXPECT_EQ(f.ed.reg(U'a')->text, "one two\none \n");
  EXPECT_TRUE(f.ed.reg(U'a')->linewise);
  f.type("\"Byw");  // appending to a register that does not exist
  EXPECT_EQ(f.ed.reg(U'b')->text, "one ");
  EXPECT_FALSE(f.ed.reg(U'b')->linewise);
  // Without a clipboard, * is the unnamed register.
  f.type("\"*P");
  EXPECT_EQ(f.text(), "one one two");
  f.type("\"qp");
  EXPECT_EQ(f.ed.message(), "E353: Nothing in register q");
}

TEST(Normal, CountOpensTheRangeOnThePrompt) {
  EditorFixture f;
  f.load("a");
  // The count includes the current line, so 3 becomes an offset of 2, even though the buffer has
  // one line.
  f.type("3:");
  EXPECT_EQ(f.screen.row(9), ":.,.+2");
}

TEST(Normal, CtrlLRepaintsTheWholeScreen) {
  EditorFixture f;
  f.load("abc");
  f.type("<C-l>");
  EXPECT_EQ(f.screen.syncs, 1);
}

TEST(Normal, FileInformation) {
  EditorFixture f;
  f.type("<C-g>");
  EXPECT_EQ(f.ed.message(), "\"[No Name]\" 1 line --100%--");
  f.load("a\nb\nc\nd");
  f.type("jx<C-g>");
  EXPECT_EQ(f.ed.message(), "\"[No Name]\" [Modified] 4 lines --50%--");
}

}  // namespace
}  // namespace brask
