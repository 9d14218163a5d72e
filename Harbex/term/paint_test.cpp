/*
 * Replays the painter's bytes on a simulated terminal and compares the picture with one drawn from
 * a cleared screen. One painter and its terminal live through a whole run of random frames, so an
 * error in what the painter remembers carries into later frames and shows up there. The other
 * painter forgets its state and gets a new terminal for each frame, which makes it the reference.
 * The width tests check the rules this relies on: how many columns a character takes, whether it
 * can be drawn, and whether it joins the cell before it.
 */
#include "Harbex/term/paint.h"

#include <utf8proc.h>

#include <gtest/gtest.h>

#include <random>

#include "Harbex/strings.h"
#include "Harbex/term/width.h"

namespace harbex::term {
namespace {

using namespace screen;

// A small terminal of the xterm kind, enough to replay what the painter
// sends: cursor moves, saving and restoring the cursor, clearing, SGR
// styles, cursor visibility and text with wide characters. Writing over half of a wide character leaves "#"
// in the other half, so a half the painter forgets to redraw shows.
class Terminal {
 public:
  Terminal(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows), blank()) {}

  // A failed ASSERT here, or in the methods called from here, leaves only that method. The test
  // itself goes on and reports the failure.
  void play(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      // Must come before the general escape branch, which insists on "[" after ESC. The literal is
      // split because "\x1b7" would read the 7 as another hex digit.
      if (bytes.substr(i, 2) == "\x1b" "7") {
        saved_ = Saved{x_, y_, pen_, pendingWrap_};
        i += 2;
        continue;
      }
      if (bytes.substr(i, 2) == "\x1b" "8") {
        x_ = saved_.x;
        y_ = saved_.y;
        pen_ = saved_.pen;
        pendingWrap_ = saved_.pendingWrap;
        i += 2;
        continue;
      }
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "escape at " << i;
        // The sequence ends at its first byte from 0x40 to 0x7e: ESC [ 3 ; 5 H gives the
        // parameters "3;5" and the final byte H.
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) end++;
        ASSERT_LT(end, bytes.size());
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      utf8proc_int32_t cp;
      utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data() + i),
                                            static_cast<utf8proc_ssize_t>(bytes.size() - i), &cp);
      // A result of zero or less means malformed or truncated UTF-8, so a character cut in half
      // fails here.
      ASSERT_GT(n, 0);
      ASSERT_GE(cp, 0x20) << "a control character reached the terminal";
      print(static_cast<char32_t>(cp));
      i += static_cast<size_t>(n);
    }
  }

  const Cell& at(int col, int row) const { return cells_[static_cast<size_t>(row * cols_ + col)]; }
  std::pair<int, int> cursor() const { return {x_, y_}; }
  bool visible() const { return visible_; }
  bool scrolled() const { return scrolled_; }

 private:
  Cell blank() const { return Cell{U' ', ColorDefault, ColorDefault, 0}; }
  Cell& cell(int col, int row) { return cells_[static_cast<size_t>(row * cols_ + col)]; }

  void control(std::string_view params, char final) {
    std::vector<std::string_view> p = splitOn(params, ';');
    // An absent or empty parameter takes the default. Only H and m may use this, since stoi would
    // throw on the "?25" of a mode switch.
    auto num = [&](size_t i, int dflt) {
      if (i >= p.size() || p[i].empty()) return dflt;
      return std::stoi(std::string(p[i]));
    };
    switch (final) {
      case 'H':
        // Row comes before column, both count from 1, and values past the edge stop at it. With 12
        // columns, ESC [ 2 ; 20 H gives y_ 1 and x_ 11.
        y_ = std::min(num(0, 1), rows_) - 1;
        x_ = std::min(num(1, 1), cols_) - 1;
        pendingWrap_ = false;
        return;
      case 'J':
        // Clears every cell to the default style whatever the pen is, and leaves the cursor where
        // it stands.
        for (Cell& c : cells_) c = blank();
        return;
      case 'm':
        // Parameters act from left to right, so a merged sequence must put its reset first: 0;1;34
        // ends bold and blue, while 1;34;0 ends plain.
        for (size_t i = 0; i < p.size(); i++) {
          int n = num(i, 0);
          if (n == 0) pen_ = blank();
          else if (n == 1) pen_.attr |= AttrBold;
          else if (n == 4) pen_.attr |= AttrUnderline;
          else if (n == 7) pen_.attr |= AttrReverse;
          else if (n >= 30 && n <= 37) pen_.fg = static_cast<Color>(n - 30);
          else if (n >= 90 && n <= 97) pen_.fg = static_cast<Color>(n - 90 + 8);
          else if (n >= 40 && n <= 47) pen_.bg = static_cast<Color>(n - 40);
          else if (n >= 100 && n <= 107) pen_.bg = static_cast<Color>(n - 100 + 8);
          else ADD_FAILURE() << "unexpected SGR " << n;
        }
        return;
      case 'h': case 'l':
        if (params == "?25") visible_ = final == 'h';
        return;
      case 'q':
        return;  // cursor shape
    }
    ADD_FAILURE() << "unexpected control sequence " << params << final;
  }

  // Breaking a wide character blanks its other half.
  void breakPair(int col) {
    // Runs before the new character is stored, while the old pair can still be recognised by its
    // right half, rune 0. The "#" stays until something is drawn over it, and so fails the
    // comparison with the full repaint.
    Cell& c = cell(col, y_);
    if (c.rune == 0 && col > 0) cell(col - 1, y_).rune = U'#';
    if (c.rune != 0 && col + 1 < cols_ && cell(col + 1, y_).rune == 0) cell(col + 1, y_).rune = U'#';
  }

  void print(char32_t r) {
    int w = terminalWidth(r);
    ASSERT_GT(w, 0) << "a zero-width character reached the terminal";
    // A wide character that does not fit in the last column wraps as a whole: at x_ 11 of 12
    // columns, 11 + 2 > 12.
    if (pendingWrap_ || x_ + w > cols_) {
      x_ = 0;
      pendingWrap_ = false;
      if (++y_ == rows_) {
        // The rows are not moved up; the flag alone is enough to fail the test.
        scrolled_ = true;
        y_ = rows_ - 1;
      }
    }
    for (int i = 0; i < w; i++) breakPair(x_ + i);
    Cell c = pen_;
    c.rune = r;
    cell(x_, y_) = c;
    if (w == 2) {
      c.rune = 0;
      cell(x_ + 1, y_) = c;
    }
    x_ += w;
    // Filling the last column leaves the cursor on it and puts off the wrap until the next
    // character. The bottom right cell can therefore be drawn without scrolling.
    if (x_ == cols_) {
      x_ = cols_ - 1;
      pendingWrap_ = true;
    }
  }

  int cols_, rows_;
  std::vector<Cell> cells_;
  Cell pen_ = blank();
  int x_ = 0, y_ = 0;
  bool pendingWrap_ = false;
  bool visible_ = true;
  bool scrolled_ = false;
  struct Saved {
    int x = 0, y = 0;
    Cell pen;
    bool pendingWrap = false;
  } saved_;
};

// Random frames, each changing a few cells, drawn by one painter frame after
// frame and by another that repaints everything each time: the terminals
// must look the same, and neither may ever scroll.
TEST(PaintTest, ChangesLookLikeAFullRepaint) {
  constexpr int cols = 12, rows = 5;
  // Repeated entries are picked more often. The zeros land anywhere, so they form proper right
  // halves as well as stray ones, and the last three cannot be drawn and must come out as "?".
  const char32_t runes[] = {U'a', U'b', U' ', U'\u00e9', U'\u4e2d', U'\u4e2d', 0, 0, U'\u0301', 0x9b, 0x7f};
  const Color colors[] = {ColorDefault, ColorDefault, ColorRed, ColorLightBlue, ColorWhite};
  const Attr attrs[] = {0, 0, AttrBold, AttrReverse | AttrUnderline};
  for (int colorCount : {16, 8, 0}) {
    // The fixed seed makes a failure repeatable and gives each colour count the same series of
    // pictures.
    std::mt19937 rng(7);
    auto pick = [&](const auto& options) { return options[rng() % std::size(options)]; };
    Painter lean(ansiTerminfo(), colorCount, true), fresh(ansiTerminfo(), colorCount, true);
    Terminal leanTerm(cols, rows);
    std::vector<Cell> front(cols * rows), leanBack(cols * rows);
    for (int step = 0; step < 400; step++) {
      int changes = 1 + static_cast<int>(rng() % 6);
      std::vector<unsigned char> changedRows(rows);
      for (int i = 0; i < changes; i++) {
        Cell c{pick(runes), pick(colors), pick(colors), pick(attrs)};
        size_t at = rng() % front.size();
        front[at] = c;
        // Every changed cell marks its row, since the painter skips unmarked rows: cell 30 is in
        // row 30 / 12 = 2.
        changedRows[at / cols] = 1;
      }
      // The column runs from 0 to 13 although the last one is 11, so the painter's clamping is
      // tried too.
      CursorWish cursor{static_cast<int>(rng() % (cols + 2)), static_cast<int>(rng() % rows),
                        static_cast<Cursor>(rng() % 3)};
      std::string out;
      // Steps 0, 97, 194, 291 and 388 draw in full. The first one has to, because leanBack does
      // not yet describe the terminal; a full frame fills it with blanks before drawing.
      lean.frame(front, leanBack, cols, rows, step == 0 || step % 97 == 0, cursor, out, &changedRows);
      leanTerm.play(out);

      Terminal freshTerm(cols, rows);
      std::vector<Cell> freshBack(cols * rows);
      std::string all;
      // The new terminal knows nothing of earlier frames, so the painter must not leave out a
      // cursor visibility or shape it sent to the previous one.
      fresh.forget();
      fresh.frame(front, freshBack, cols, rows, true, cursor, all);
      freshTerm.play(all);

      for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
          ASSERT_EQ(leanTerm.at(c, r), freshTerm.at(c, r))
              << "colours " << colorCount << ", step " << step << ", cell " << c << "," << r;
        }
      }
      // The painter's own record must agree as well, because the next frame's differences are
      // taken from it.
      ASSERT_EQ(leanBack, freshBack) << "step " << step;
      ASSERT_EQ(leanTerm.visible(), cursor.shape != CursorHidden);
      // With a hidden cursor the frame ends without moving it, so the two positions may differ.
      if (cursor.shape != CursorHidden) {
        ASSERT_EQ(leanTerm.cursor(), freshTerm.cursor()) << "step " << step;
      }
      ASSERT_FALSE(leanTerm.scrolled() || freshTerm.scrolled()) << "step " << step;
    }
  }
}

TEST(WidthTest, Table) {
  struct Case {
    char32_t r;
    int terminal;
    bool drawable;
    int cells;
  };
  // The three results are independent. U+200B takes no column on the terminal but a cell of its
  // own, and U+0378 takes one column yet is not drawable.
  const Case cases[] = {
      {U'a', 1, true, 1},       {U'\u00e9', 1, true, 1},  {U'\u4e2d', 2, true, 2},
      {U'\U0001F600', 2, true, 2}, {U'\uff01', 2, true, 2},  {U'\u0301', 0, false, 0},
      {U'\u200b', 0, false, 1}, {U'\u1160', 0, false, 0}, {0x1b, 0, false, 1},
      {U'\u200d', 0, false, 0}, {U'\ufe0f', 0, false, 0}, {U'\U0001F3FB', 2, true, 2},
      {U'\u093e', 0, false, 0},
      {0x7f, 0, false, 1},      {0x85, 0, false, 1},      {0x9b, 0, false, 1},
      {0xd800, 0, false, 1},    {0x378, 1, false, 1},     {0x110000, 1, false, 1},
      {U'\ue000', 1, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalWidth(c.r), c.terminal) << std::hex << static_cast<unsigned>(c.r);
    EXPECT_EQ(drawable(c.r), c.drawable) << std::hex << static_cast<unsigned>(c.r);
    EXPECT_EQ(cellWidth(c.r), c.cells) << std::hex << static_cast<unsigned>(c.r);
    // What takes no cell joins the cell before it, and nothing else does.
    Cell base{U'e'};
    EXPECT_EQ(addMark(base, c.r), c.cells == 0) << std::hex << static_cast<unsigned>(c.r);
  }
}

// A cluster's marks go into its base's cell, as many as there is room for;
// a cell with no drawable character takes none.
TEST(WidthTest, MarksJoinTheirBase) {
  Cell e{U'e'};
  for (char32_t m : {U'\u0301', U'\u0323', U'\u0302', U'\u0308'}) EXPECT_TRUE(addMark(e, m));
  // All four places are taken, so the fifth mark is refused and the first four stay in order.
  EXPECT_FALSE(addMark(e, U'\u0304'));
  EXPECT_EQ(e.marks, (std::array<char32_t, 4>{U'\u0301', U'\u0323', U'\u0302', U'\u0308'}));
  // A right half, a control character and a character that is itself a mark.
  for (char32_t base : {char32_t{0}, char32_t{0x1b}, char32_t{0x301}}) {
    Cell c{base};
    EXPECT_FALSE(addMark(c, U'\u0301'));
    EXPECT_EQ(c.marks[0], 0u);
  }
}

}  // namespace
}  // namespace harbex::term
