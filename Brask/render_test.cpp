#include <gtest/gtest.h>

#include "Brask/cells.h"
#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;
namespace scr = harbex::screen;

TEST(Cells, ScreenFormOfCharacters) {
  struct Case {
    char32_t c;
    std::u32string cells;
  };
  // A wide character gives itself and a zero cell, so the cell count equals runeWidth. Those cases
  // pass a length of 2, since a plain literal would end at the zero.
  for (const Case& c : std::initializer_list<Case>{
           {U'a', U"a"},
           {1, U"^A"},
           {27, U"^["},
           {127, U"^?"},
           {0x85, U"<85>"},
           {0x10FFE9, U"<e9>"},
           {U'\u00e9', U"\u00e9"},
           {U'\u4e2d', std::u32string(U"\u4e2d\0", 2)},
           {U'\U0001F600', std::u32string(U"\U0001F600\0", 2)},
           // A combining mark and a zero-width space take a cell of their
           // own, as the terminal draws them.
           {U'\u0301', U"\u0301"},
           {U'\u200b', U"\u200b"},
       }) {
    std::vector<char32_t> out;
    appendRuneCells(out, c.c);
    EXPECT_EQ(std::u32string(out.begin(), out.end()), c.cells) << static_cast<unsigned>(c.c);
    EXPECT_EQ(runeWidth(c.c), static_cast<int>(c.cells.size()));
  }
}

TEST(Cells, WrappingKeepsWidePairsWhole) {
  // Four cells wide: "abc" then a wide character that does not fit.
  std::vector<char32_t> cells = {U'a', U'b', U'c', U'\u4e2d', 0, U'd'};
  // After "abc" one cell is left, so the wide pair moves to row 1, columns 0 and 1, and "d"
  // follows at column 2.
  WrapLayout w = wrapRows(cells, 4, false);
  EXPECT_EQ(w.rows, 2);
  EXPECT_EQ(w.row[3], 1);
  EXPECT_EQ(w.col[3], 0);
  EXPECT_EQ(w.col[5], 2);
  // A full last row gets one more for a cursor after the end.
  std::vector<char32_t> four = {U'a', U'b', U'c', U'd'};
  EXPECT_EQ(wrapRows(four, 4, false).rows, 1);
  EXPECT_EQ(wrapRows(four, 4, true).rows, 2);
}

TEST(Cells, ShorteningFromTheLeftAndInTheMiddle) {
  auto cellsOf = [](std::u32string_view s) {
    std::vector<scr::Cell> out;
    for (char32_t c : s) out.push_back(scr::Cell{c});
    return out;
  };
  auto text = [](const std::vector<scr::Cell>& cells) {
    std::u32string s;
    for (const auto& c : cells) s += c.rune;
    return s;
  };
  // From the left, "<" and the last five make 6 cells. In the middle, two cells on each side of
  // the dots make 7. At width 3 the dots would leave no text, so the first three cells are kept.
  EXPECT_EQ(text(shorten(cellsOf(U"abcdefghij"), 6, true, 0)), U"<fghij");
  EXPECT_EQ(text(shorten(cellsOf(U"abcdefghij"), 7, false, 0)), U"ab...ij");
  EXPECT_EQ(text(shorten(cellsOf(U"abcdefghij"), 3, false, 0)), U"abc");
}

TEST(Render, TabsListNumbersAndFillers) {
  EditorFixture f;
  f.load("\tx\ny");
  f.type(":set ts=4<CR>");
  EXPECT_EQ(f.screen.row(0), "    x");
  // The tab fills cells 0 to 3 and "x" stands in cell 4.
  EXPECT_EQ(f.screen.cursorX, 3);  // on the last cell of the tab
  EXPECT_EQ(f.screen.row(2), "~");
  f.type("i");
  EXPECT_EQ(f.screen.cursorX, 0);  // inserting: on its first cell
  EXPECT_EQ(f.screen.cursorShape, scr::CursorUnderline);
  EXPECT_EQ(f.screen.row(9), "-- INSERT --");
  EXPECT_EQ(f.screen.cell(0, 9).attr, scr::AttrBold);
  f.type("<Esc>:set list nu<CR>");
  EXPECT_EQ(f.screen.row(0), "     1  ^Ix$");
  EXPECT_EQ(f.screen.row(1), "     2  y$");
  EXPECT_EQ(f.screen.cursorShape, scr::CursorBlock);
}

TEST(Render, WrapAndSidewaysScrolling) {
  EditorFixture f;  // 40 columns
  f.load(std::string(50, 'a') + "b\nnext");
  f.type("");
  EXPECT_EQ(f.screen.rows()[0], std::string(40, 'a'));
  // 51 characters at width 40 leave 11 for the second row.
  EXPECT_EQ(f.screen.rows()[1], std::string(10, 'a') + "b");
  EXPECT_EQ(f.screen.rows()[2], "next");
  f.type(":set nowrap<CR>45|");
  // The view starts at column 5, since 44 - 40 + 1 is 5, and all 40 characters shown are "a".
  EXPECT_EQ(f.screen.cursorX, 39);  // column 44 is the last one visible
  EXPECT_EQ(f.screen.rows()[0], std::string(35, 'a') + "aaaaa");
  f.type("0");
  EXPECT_EQ(f.screen.cursorX, 0);
  // With number the gutter takes eight cells.
  f.type(":set wrap nu<CR>");
  EXPECT_EQ(f.screen.rows()[0], "     1  " + std::string(32, 'a'));
  // The gutter leaves 32 cells for text, so 19 of the 51 characters wrap, under a blank gutter.
  EXPECT_EQ(f.screen.rows()[1], "        " + std::string(18, 'a') + "b");
}

// A mark that joins its base is drawn in the base's cell, wrapped or not,
// in the text and in the command line; h, l and x take the cluster whole.
TEST(Render, CombiningMarksJoinTheirBase) {
  EditorFixture f;
  f.load("e\xcc\x81\xcc\xa3x\xe4\xb8\x80\xcc\x81y");
  for (const char* setting : {"", ":set nowrap<CR>"}) {
    f.type(setting);
    EXPECT_EQ(f.screen.cell(0, 0).rune, U'e') << setting;
    EXPECT_EQ(f.screen.cell(0, 0).marks[0], U'\u0301');
    EXPECT_EQ(f.screen.cell(0, 0).marks[1], U'\u0323');
    EXPECT_EQ(f.screen.cell(1, 0).rune, U'x');
    EXPECT_EQ(f.screen.cell(2, 0).marks[0], U'\u0301') << "a wide base";
    EXPECT_EQ(f.screen.cell(4, 0).rune, U'y');
  }
  f.type("l");
  EXPECT_EQ(f.cursor().col, 3);
  EXPECT_EQ(f.screen.cursorX, 1);
  f.type("l");
  EXPECT_EQ(f.cursor().col, 4);
  f.type("h");
  EXPECT_EQ(f.cursor().col, 3);
  f.type("hx");
  EXPECT_EQ(f.text(), "x\xe4\xb8\x80\xcc\x81y");
  f.load("cafe\xcc\x81s ok");
  f.type("w");
  EXPECT_EQ(f.cursor().col, 7) << "a mark belongs to its letter's word";
  // In insert mode the arrows, Backspace and Delete take it whole too, and
  // a appends after it.
  f.type("0i<Right><Right><Right><Right><Esc>");
  EXPECT_EQ(f.cursor().col, 3);
  f.type("a!<Esc>");
  EXPECT_EQ(f.text(), "cafe\xcc\x81!s ok");
  f.type("a<BS><BS><Esc>");
  EXPECT_EQ(f.text(), "cafs ok");
  f.load("e\xcc\x81x");
  f.type("0i<Del><Esc>");
  EXPECT_EQ(f.text(), "x");
  f.type(":e\xcc\x81");
  EXPECT_EQ(f.screen.cell(1, 9).rune, U'e');
  EXPECT_EQ(f.screen.cell(1, 9).marks[0], U'\u0301');
  EXPECT_EQ(f.screen.cursorX, 2);
}

TEST(Render, ALineThatDoesNotFitShowsAtSigns) {
  EditorFixture f;  // nine text rows
  std::string text;
  for (int i = 0; i < 7; ++i) text += "l\n";
  text += std::string(120, 'x') + "\n";
  f.load(text);
  f.type("");
  auto rows = f.screen.rows();
  EXPECT_EQ(rows[6], "l");
  // Seven lines take rows 0 to 6. The long one needs three rows of 40 and two are left, so none of
  // it is drawn.
  EXPECT_EQ(rows[7], "@");
  EXPECT_EQ(rows[8], "@");
}

TEST(Render, TheCursorStaysOnScreenInALineTallerThanTheScreen) {
  EditorFixture f;  // 40 x 10: nine text rows of 40 cells
  f.load(std::string(40 * 20, 'x') + "y\n");
  f.type("$");
  // The "y" is alone in row 20 of its line. Skipping 12 rows puts it in the last text row, and "0"
  // scrolls back to row 0.
  EXPECT_EQ(f.screen.cursorY, 8);
  EXPECT_EQ(f.screen.cursorX, 0);
  EXPECT_EQ(f.screen.row(8), "y");
  f.type("0");
  EXPECT_EQ(f.screen.cursorY, 0);
}

TEST(Render, WideCharactersWrapWhole) {
  EditorFixture f;
  f.load(std::string(39, 'a') + "\xe4\xb8\xad" + "b");
  f.type("");
  EXPECT_EQ(f.screen.row(0), std::string(39, 'a'));
  EXPECT_EQ(f.screen.row(1), "\xe4\xb8\xad" "b");
  // The second cell of the wide character holds zero.
  EXPECT_EQ(f.screen.cell(1, 1).rune, 0u);
}

TEST(Render, RawBytesAndControlCharacters) {
  EditorFixture f;
  f.load("caf\xe9 \x01");
  f.type("");
  // A lone E9 byte is not valid UTF-8, so it shows as its hex value, unlike the accented letter in
  // the Cells test.
  EXPECT_EQ(f.screen.row(0), "caf<e9> ^A");
}

TEST(Render, Messages) {
  EditorFixture f;
  f.load("x");
  f.type("u");
  EXPECT_EQ(f.screen.row(9), "Already at oldest change");
  EXPECT_EQ(f.screen.cell(0, 9).attr, scr::AttrReverse);
  // The message goes with the next key.
  f.type("l");
  EXPECT_EQ(f.screen.row(9), "");
  f.files.files[std::string(60, 'n')] = "x\n";
  f.type(":e " + std::string(60, 'n') + "<CR>");
  // Messages get 39 cells, one less than the width. A file message is cut from the left: "<", 30
  // letters and the 8 cells after the name.
  EXPECT_EQ(f.screen.row(9), "<" + std::string(30, 'n') + "\" 1L, 2B");
  f.type(":set xyz" + std::string(50, 'z') + "<CR>");
  // Other messages are cut in the middle: 18 cells, three dots and 18 cells.
  EXPECT_EQ(f.screen.row(9), "E518: Unknown opti..." + std::string(18, 'z'));
}

TEST(Render, PromptKeepsTheEndOfWhatIsTyped) {
  EditorFixture f;
  f.type(":" + std::string(50, 'a') + "b");
  // The colon and 50 letters before the "b" make 52 cells, of which the last 39 stay, so the colon
  // is gone.
  EXPECT_EQ(f.screen.row(9), std::string(38, 'a') + "b");
  EXPECT_EQ(f.screen.cursorX, 39);
  EXPECT_EQ(f.screen.cursorY, 9);
}

TEST(Scroll, PagesHalvesAndLines) {
  EditorFixture f;  // nine text rows: a page is seven lines
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::to_string(i) + "\n";
  f.load(text);
  f.type("<C-f>");
  EXPECT_EQ(f.screen.row(0), "7");
  EXPECT_EQ(f.cursor(), (Pos{7, 0}));
  f.type("2<PgDn>");
  EXPECT_EQ(f.screen.row(0), "21");
  f.type("<C-b>");
  EXPECT_EQ(f.screen.row(0), "14");
  EXPECT_EQ(f.cursor(), (Pos{21, 0}));
  f.type("5<C-d>");
  // Top and cursor both move by five, from 14 to 19 and from 21 to 26.
  EXPECT_EQ(f.cursor(), (Pos{26, 0}));
  EXPECT_EQ(f.screen.row(0), "19");
  f.type("<C-d>");  // the count is remembered
  EXPECT_EQ(f.cursor(), (Pos{31, 0}));
  f.type("<C-u>");
  EXPECT_EQ(f.cursor(), (Pos{26, 0}));
  f.type("3<C-e>");
  EXPECT_EQ(f.screen.row(0), "22");
  // The top goes from 22 to 31, past the cursor on 26, which is moved along.
  f.type("9<C-e>");
  EXPECT_EQ(f.cursor(), (Pos{31, 0}));  // kept on the first line shown
  f.type("G");
  EXPECT_EQ(f.screen.row(8), "99");
}

TEST(Render, ResizeRedraws) {
  EditorFixture f;
  f.load("hello");
  // Five rows leave four for text, so a tilde follows the only line.
  f.screen.resize(20, 5);
  f.type("");
  EXPECT_EQ(f.screen.row(0), "hello");
  EXPECT_EQ(f.screen.row(1), "~");
}

}  // namespace
}  // namespace brask
