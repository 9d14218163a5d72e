/*
 * Types keys into an editor on the fixture's screen, then compares cursor positions, buffer text
 * and cell attributes with those expected. Each test or table case loads its own small text into a
 * fresh fixture, so none depends on options or searches of another. Expected positions are line
 * and column, counted from zero.
 */
#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;
namespace scr = harbex::screen;

TEST(IncSearch, TheMatchFollowsTheTypedPatternAndEscGoesBack) {
  EditorFixture f;
  f.load("alpha\nbeta\ngamma\nbetamax");
  f.type(":set is<CR>");
  f.screen.keepFrames = true;
  f.screen.type("/ga");
  (void)f.ed.run();
  // Each frame is drawn when a key is asked for: after "/", "g" and "a".
  ASSERT_GE(f.screen.frames.size(), 3u);
  EXPECT_EQ(f.screen.frames.back()[9], "/ga");
  auto attr = [&](int x, int y) { return f.screen.cell(x, y).attr; };
  // Row 2 shows "gamma": cells 0 and 1 hold the typed "ga", and cell 2 is past the match's
  // exclusive end.
  EXPECT_EQ(attr(0, 2), scr::AttrReverse);
  EXPECT_EQ(attr(1, 2), scr::AttrReverse);
  EXPECT_EQ(attr(2, 2), 0);
  EXPECT_EQ(f.cursor(), (Pos{0, 0})) << "the input ended: the search was given up";

  struct Case {
    const char* keys;
    Pos cursor;
  };
  for (const Case& c : {Case{"/ga<Esc>", {0, 0}}, Case{"/ga<CR>", {2, 0}}, Case{"/bet<BS><BS>lph<Esc>", {0, 0}},
                        Case{"/betam<CR>", {3, 0}}, Case{"/nothing<CR>", {0, 0}}, Case{"?beta<CR>", {3, 0}},
                        Case{"/a/e<CR>", {0, 4}}}) {
    EditorFixture g;
    g.load("alpha\nbeta\ngamma\nbetamax");
    g.type(":set is<CR>");
    g.type(c.keys);
    EXPECT_EQ(g.cursor(), c.cursor) << c.keys;
  }
}

TEST(IncSearch, AllMatchesMarkedUntilNoHighlight) {
  EditorFixture f;
  f.load("ab ab\nxab");
  f.type(":set hls<CR>/ab<CR>");
  auto marked = [&](int x, int y) { return (f.screen.cell(x, y).attr & scr::AttrUnderline) != 0; };
  f.type("l");
  std::string row0, row1;
  for (int x = 0; x < 5; ++x) row0 += marked(x, 0) ? '#' : '.';
  for (int x = 0; x < 3; ++x) row1 += marked(x, 1) ? '#' : '.';
  EXPECT_EQ(row0, "##.##");
  EXPECT_EQ(row1, ".##");
  f.type(":noh<CR>l");
  EXPECT_FALSE(marked(0, 0));
  f.type("n");
  EXPECT_TRUE(marked(0, 0)) << "a new search marks again";
  f.type(":set nohls<CR>l");
  EXPECT_FALSE(marked(0, 0));
}

TEST(IncSearch, SmartCase) {
  struct Case {
    const char* set;
    const char* keys;
    Pos cursor;
  };
  // "FOO", "Foo" and "foo" start at columns 3, 7 and 11, so the column reached tells which
  // spelling matched first.
  for (const Case& c : {Case{"ic", "/foo<CR>", {0, 3}}, Case{"ic scs", "/foo<CR>", {0, 3}},
                        Case{"ic scs", "/Foo<CR>", {0, 7}}, Case{"ic", "/Foo<CR>", {0, 3}},
                        Case{"noic scs", "/foo<CR>", {0, 11}}, Case{"ic scs", "/\\<foo<CR>", {0, 3}},
                        Case{"ic scs", ":s/FOO/x/<CR>", {0, 0}}}) {
    EditorFixture f;
    f.load("ab FOO Foo foo");
    f.type(std::string(":set ") + c.set + "<CR>" + c.keys);
    EXPECT_EQ(f.cursor(), c.cursor) << c.set << " " << c.keys << " " << f.cursor().col << " " << f.ed.message();
  }
  EditorFixture f;
  f.load("ab FOO Foo foo");
  // The g flag replaces every match on the line, so the two spellings left over show that a
  // capital makes :s heed case too.
  f.type(":set ic scs<CR>:s/FOO/x/g<CR>");
  EXPECT_EQ(f.text(), "ab x Foo foo");
}

}  // namespace
}  // namespace brask
