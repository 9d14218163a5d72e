#include <gtest/gtest.h>

#include <cstdlib>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

struct MotionCase {
  const char* text;
  Pos from;
  const char* keys;
  Pos want;
};

void expectMotions(std::initializer_list<MotionCase> cases) {
  for (const MotionCase& c : cases) {
    EditorFixture f;
    f.load(c.text);
    f.ed.setCursor(c.from);
    f.type(c.keys);
    EXPECT_EQ(f.cursor(), c.want) << testing::PrintToString(c.text) << " from " << c.from.line << ","
                                  << c.from.col << " keys " << c.keys << " gives " << f.cursor().line
                                  << "," << f.cursor().col;
  }
}

TEST(Motion, Words) {
  expectMotions({
      {"foo bar baz", {0, 0}, "w", {0, 4}},
      {"foo bar baz", {0, 0}, "2w", {0, 8}},
      {"foo.bar baz", {0, 0}, "w", {0, 3}},
      {"foo.bar baz", {0, 0}, "W", {0, 8}},
      {"foo bar", {0, 4}, "w", {0, 6}},  // the last word: onto its end
      {"foo bar", {0, 6}, "w", {0, 6}},  // at the very end: nothing
      {"foo\n\nbar", {0, 0}, "w", {1, 0}},  // an empty line is a word
      {"foo\n  bar", {0, 1}, "w", {1, 2}},
      {"foo bar", {0, 6}, "b", {0, 4}},
      {"foo bar", {0, 4}, "b", {0, 0}},
      {"foo bar", {0, 0}, "b", {0, 0}},
      {"foo\n\nbar", {2, 0}, "b", {1, 0}},
      {"foo  bar.baz", {0, 10}, "B", {0, 5}},
      {"foo  bar.baz", {0, 10}, "b", {0, 9}},
      {"foo bar", {0, 0}, "e", {0, 2}},
      {"foo bar", {0, 2}, "e", {0, 6}},  // on a word's end: the next word's end
      {"foo\nbar", {0, 2}, "e", {1, 2}},
      {"foo bar", {0, 6}, "e", {0, 6}},
      {"a.b c", {0, 0}, "E", {0, 2}},
  });
}

TEST(Motion, WithinTheLine) {
  expectMotions({
      {"abcdef", {0, 0}, "3l", {0, 3}},
      {"abcdef", {0, 0}, "10l", {0, 5}},
      {"abcdef", {0, 5}, "3h", {0, 2}},
      {"abcdef", {0, 2}, "9h", {0, 0}},
      {"  abc", {0, 4}, "^", {0, 2}},
      {"  abc", {0, 4}, "0", {0, 0}},
      {"  abc", {0, 0}, "$", {0, 4}},
      {"a\tbc", {0, 0}, "9|", {0, 2}},  // screen column 8 is the b after the tab
      {"a\tbc", {0, 0}, "3|", {0, 1}},
      {"axbxcx", {0, 0}, "3fx", {0, 5}},
      {"axbxcx", {0, 0}, "4fx", {0, 0}},  // only three x: stays
      {"axbxcx", {0, 0}, "tx;", {0, 2}},  // ";" after t does not stay put
      {"axbxcx", {0, 0}, "fx;;,", {0, 3}},
      {"abcabc", {0, 5}, "Fa", {0, 3}},
      {"abcabc", {0, 5}, "Ta", {0, 4}},
      {"x(a[b]c)y", {0, 0}, "%", {0, 7}},  // the partner of the group, not the bracket
      {"x(a[b]c)y", {0, 7}, "%", {0, 1}},
      {"(a\nb)", {0, 0}, "%", {1, 1}},
      {"(a", {0, 0}, "%", {0, 0}},
  });
}

TEST(Motion, Lines) {
  const char* five = "one\n  two\nthree\nfour\nfive";
  expectMotions({
      {five, {0, 0}, "G", {4, 0}},
      {five, {0, 0}, "2G", {1, 2}},
      {five, {4, 0}, "gg", {0, 0}},
      {five, {4, 0}, "3gg", {2, 0}},
      {five, {4, 0}, "99gg", {4, 0}},
      {five, {0, 0}, "50%", {2, 0}},
      {"a\nb\nc", {0, 0}, "50%", {1, 0}},
      {five, {0, 0}, "+", {1, 2}},
      {five, {0, 0}, "<CR>", {1, 2}},
      {five, {2, 0}, "-", {1, 2}},
      {five, {0, 0}, "2_", {1, 2}},
      {five, {0, 0}, "3j", {3, 0}},
      {five, {4, 0}, "j", {4, 0}},
      {five, {4, 0}, "9k", {0, 0}},
      // The wanted column survives a short line; after $ the ends stick.
      {"abcdef\nab\nabcdef", {0, 4}, "jj", {2, 4}},
      {"abcdef\nab\nabcdefgh", {0, 0}, "$jj", {2, 7}},
      {"\tx\nabcdefghij", {0, 1}, "j", {1, 8}},
      {five, {0, 0}, "H", {0, 0}},
      {five, {0, 0}, "L", {4, 0}},
      {five, {0, 0}, "M", {2, 0}},
  });
}

TEST(Motion, MarksAndThePreviousContext) {
  EditorFixture f;
  f.load("a\nb\nc\nd\ne\nf");
  f.type("4Gmagg'a");
  EXPECT_EQ(f.cursor(), (Pos{3, 0}));
  f.type("G''");
  EXPECT_EQ(f.cursor(), (Pos{3, 0}));
  f.type("''");
  EXPECT_EQ(f.cursor(), (Pos{5, 0}));
  // The mark follows its line when lines above it go.
  f.type("gg2dd'a");
  EXPECT_EQ(f.cursor(), (Pos{1, 0}));
  // The marked line itself deleted: the mark is gone.
  f.type("dd'a");
  EXPECT_EQ(f.ed.message(), "E20: Mark not set");
  EXPECT_TRUE(f.ed.messageIsError());
  f.type("'b");
  EXPECT_EQ(f.ed.message(), "E20: Mark not set");
  // Lines opened above a mark's line get lines of their own: the mark
  // stays on its line, in a text loaded as in a file opened.
  EditorFixture g;
  g.load("a\nb\nc");
  g.type("2GmaggOx<CR>y<Esc>'a");
  EXPECT_EQ(g.cursor(), (Pos{3, 0}));
}

TEST(Motion, SearchesWrapAndCount) {
  EditorFixture f;
  f.load("find me\nnothing\nfind again\nend");
  f.ed.setCursor({1, 0});
  f.type("/find<CR>");
  EXPECT_EQ(f.cursor(), (Pos{2, 0}));
  f.type("n");
  EXPECT_EQ(f.cursor(), (Pos{0, 0}));
  EXPECT_EQ(f.ed.message(), "search hit BOTTOM, continuing at TOP");
  EXPECT_FALSE(f.ed.messageIsError());
  f.type("N");
  EXPECT_EQ(f.cursor(), (Pos{2, 0}));
  EXPECT_EQ(f.ed.message(), "search hit TOP, continuing at BOTTOM");
  f.type("gg3n");  // only two matches: 3 is taken as 1
  EXPECT_EQ(f.cursor(), (Pos{2, 0}));
  f.type("?<CR>");  // the last pattern, now backwards
  EXPECT_EQ(f.cursor(), (Pos{0, 0}));
  f.type("/zzz<CR>");
  EXPECT_EQ(f.ed.message(), "E486: Pattern not found: zzz");
  f.type("/a\\(<CR>");
  EXPECT_EQ(f.ed.message(), "E383: Invalid search string: a\\(");
}

TEST(Motion, SearchOffsets) {
  const char* text = "one two\nthree two\nfour\nfive two";
  expectMotions({
      {text, {0, 0}, "/two/<CR>", {0, 4}},
      {text, {0, 0}, "/two/e<CR>", {0, 6}},
      {text, {0, 0}, "/thr/e+1<CR>", {1, 3}},
      {text, {0, 0}, "/two/s-1<CR>", {0, 3}},
      {text, {0, 0}, "/two/b+1<CR>", {0, 5}},
      {text, {0, 0}, "/two/+2<CR>", {2, 0}},
      {text, {0, 0}, "/two/2<CR>", {2, 0}},
      {text, {0, 0}, "?two?-1<CR>", {2, 0}},
      {text, {0, 0}, "/two/-<CR>", {0, 0}},
      // A repeat keeps the offset and goes on from the match, never
      // finding the same one again.
      {text, {0, 0}, "/two/e<CR>n", {1, 8}},
      {text, {0, 0}, "/two/e-1<CR>nn", {3, 6}},
      {text, {1, 0}, "?two?e<CR>n", {3, 7}},
      {text, {0, 0}, "/two/+1<CR>n", {2, 0}},
      // "/" alone keeps the last offset, "//" with another one replaces it.
      {text, {0, 0}, "/two/e<CR>/<CR>", {1, 8}},
      {text, {0, 0}, "/two/e<CR>//s+1<CR>", {1, 7}},
      {"a/b a", {0, 2}, "/a\\/b<CR>", {0, 0}},
  });
  EditorFixture f;
  f.load(text);
  f.type("/two/x<CR>");
  EXPECT_EQ(f.ed.message(), "E488: Trailing characters: x");
  EXPECT_EQ(f.cursor(), (Pos{0, 0}));
  // With an operator: "e" is inclusive, a line offset linewise.
  f.type("d/two/e<CR>");
  EXPECT_EQ(f.text(), "\nthree two\nfour\nfive two");
  f.type("d/four/-1<CR>");
  EXPECT_EQ(f.text(), "four\nfive two");
}

TEST(Motion, NoSearchYet) {
  EditorFixture f;
  f.load("x");
  f.type("n");
  EXPECT_EQ(f.ed.message(), "E35: No previous regular expression");
}

TEST(Motion, Mouse) {
  EditorFixture f;  // 40 x 10: nine text rows
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
  f.load(text);
  harbex::screen::Event click = harbex::screen::keyEvent(harbex::screen::KeyMouse);
  click.mouse = harbex::screen::MousePress;
  click.x = 3;
  click.y = 2;
  f.screen.push(click);
  f.type("");
  EXPECT_EQ(f.cursor(), (Pos{2, 3}));
  click.x = 30;  // past the end of the line
  f.screen.push(click);
  f.type("");
  EXPECT_EQ(f.cursor(), (Pos{2, 5}));
  harbex::screen::Event wheel = click;
  wheel.mouse = harbex::screen::MouseWheelDown;
  f.screen.push(wheel);
  f.type("");
  EXPECT_EQ(f.cursor(), (Pos{5, 5}));
  // A click on the tildes below a short text: the last line.
  EditorFixture g;
  g.load("a\nbc");
  click.x = 0;
  click.y = 6;
  g.screen.push(click);
  g.type("");
  EXPECT_EQ(g.cursor(), (Pos{1, 1}));
}

TEST(Motion, DoubleClickSelectsAWordTripleClickALine) {
  harbex::screen::Event click = harbex::screen::keyEvent(harbex::screen::KeyMouse);
  click.mouse = harbex::screen::MousePress;
  harbex::screen::Event release = click;
  release.mouse = harbex::screen::MouseRelease;
  struct Case {
    int presses;  // below 0: on the status line
    const char* between;  // keys typed after the first press
    const char* start;    // keys typed before the presses
    const char* yanked;   // what "y" then yanks ("" when nothing is selected)
    const char* text;     // the buffer afterwards
  };
  for (const Case& c : std::initializer_list<Case>{
           {2, "", "", "second", "first second third\nnext"},
           {3, "", "", "first second third\n", "first second third\nnext"},
           // A fourth press begins again: one click in visual mode moves
           // its end.
           {4, "", "", "first second third\n", "first second third\nnext"},
           {5, "", "", "second", "first second third\nnext"},
           {2, "l", "", "", "first second third\nnext"},  // a key between: two clicks
           {2, "", "i", "", "first seycond third\nnext"},  // inserting: the cursor only
           {2, "", "v0", "second", "first second third\nnext"},  // a selection gives way
           {-2, "", "", "", "first second third\nnext"},  // on the status line
       }) {
    EditorFixture f;
    f.load("first second third\nnext");
    f.screen.type(c.start);
    click.x = 8;
    click.y = c.presses < 0 ? 9 : 0;
    for (int i = 0; i < std::abs(c.presses); ++i) {
      f.screen.push(click);
      f.screen.push(release);
      if (i == 0) f.screen.type(c.between);
    }
    // The input ends after "y": what is selected then is yanked.
    f.type("y");
    auto r = f.ed.reg(U'"');
    EXPECT_EQ(r ? r->text : "", c.yanked) << c.presses << c.between << c.start;
    EXPECT_EQ(f.text(), c.text) << c.presses << c.between << c.start;
  }
}

}  // namespace
}  // namespace brask
