#include "Harbex/term/paint.h"

#include <algorithm>

#include "Harbex/term/tparm.h"
#include "Harbex/term/width.h"
#include "Harbex/unicode.h"

namespace harbex::term {

using namespace screen;

namespace {

// The ANSI colour number of each PC palette colour.
constexpr std::array<Color, 16> kAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr Attr kAttrs = AttrReverse | AttrBold | AttrUnderline;

// What a cleared screen shows.
constexpr Cell kBlank{U' ', ColorDefault, ColorDefault, 0};

bool sameStyle(const Cell& a, const Cell& b) { return a.fg == b.fg && a.bg == b.bg && a.attr == b.attr; }

void appendUtf8(std::string& out, char32_t r) { appendRune(out, static_cast<int32_t>(r)); }

}  // namespace

// A style sequence of the form ESC [ params m can be merged with others
// into one.
Painter::Piece Painter::piece(std::string seq) {
  Piece p;
  p.seq = std::move(seq);
  std::string_view s = p.seq;
  if (s.size() >= 3 && s.starts_with("\x1b[") && s.ends_with('m')) {
    std::string_view params = s.substr(2, s.size() - 3);
    p.mergeable = params.find_first_not_of("0123456789;") == std::string_view::npos;
    p.params = params.empty() ? "0" : std::string(params);
  }
  return p;
}

Painter::Painter(const Terminfo& ti, int colors, bool shapes)
    : cup_(ti.stringOf("cup")),
      civis_(ti.stringOf("civis")),
      cnorm_(ti.stringOf("cnorm")),
      clear_(ti.stringOf("clear")),
      sgr0_(piece(ti.stringOf("sgr0"))),
      bold_(piece(ti.stringOf("bold"))),
      smul_(piece(ti.stringOf("smul"))),
      rev_(piece(ti.stringOf("rev"))),
      colors_(colors),
      shapes_(shapes) {
  for (int n = 0; n < 16; n++) {
    fg_[n] = piece(tparm(ti.stringOf("setaf"), {n}));
    bg_[n] = piece(tparm(ti.stringOf("setab"), {n}));
  }
}

void Painter::forget() {
  styleKnown_ = false;
  curX_ = curY_ = -1;
  visible_ = -1;
  shape_ = -1;
}

Color Painter::shownColor(Color c) const {
  if (colors_ <= 0 || c == ColorDefault) return ColorDefault;
  Color n = kAnsiColor[c & 15];
  return colors_ < 16 ? n & 7 : n;
}

void Painter::frame(const std::vector<Cell>& front, std::vector<Cell>& back, int cols, int rows,
                    bool full, const CursorWish& cursor, std::string& out,
                    const std::vector<unsigned char>* changedRows) {
  body_.clear();
  int runs = 0;
  const int startX = full ? -1 : curX_, startY = curY_;
  const Cell startStyle = style_;
  const bool startStyleKnown = styleKnown_;
  if (full) {
    body_ += sgr0_.seq;
    body_ += clear_;
    style_ = kBlank;
    styleKnown_ = true;
    curX_ = curY_ = 0;
    std::fill(back.begin(), back.end(), kBlank);
    runs = 2;  // the cursor stays hidden while the screen is drawn anew
  }
  shown_.resize(static_cast<size_t>(cols));
  dirty_.resize(static_cast<size_t>(cols));
  for (int r = 0; r < rows; r++) {
    if (!full && changedRows && !(*changedRows)[static_cast<size_t>(r)]) continue;
    shownRow(front.data() + static_cast<size_t>(r) * cols, cols);
    paintRow(back, r, cols, runs);
  }
  // The cursor would flicker across a frame drawn in several places.
  if (runs > 1 && visible_ != 0) {
    out += civis_;
    visible_ = 0;
  }

  if (cursor.shape == CursorHidden) {
    out += body_;
    if (visible_ != 0) out += civis_;
    visible_ = 0;
    return;
  }
  const int x = std::clamp(cursor.col, 0, cols - 1), y = std::clamp(cursor.row, 0, rows - 1);
  bool returns = !body_.empty() && startX == x && startY == y && (curX_ != x || curY_ != y);
  if (returns && tparm(cup_, {y, x}).size() > 4) {
    // The terminal restores the position and the style it saved.
    out += "\x1b" "7";
    out += body_;
    out += "\x1b" "8";
    curX_ = x;
    curY_ = y;
    style_ = startStyle;
    styleKnown_ = startStyleKnown;
  } else {
    out += body_;
    moveTo(x, y, out);
  }
  if (shapes_ && shape_ != cursor.shape) {
    out += cursor.shape == CursorBlock ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = cursor.shape;
    shapeEverSent_ = true;
  }
  if (visible_ != 1) out += cnorm_;
  visible_ = 1;
}

// How each column of a row of the drawing will appear on the terminal.
void Painter::shownRow(const Cell* front, int cols) {
  bool leftIsWide = false;
  for (int c = 0; c < cols; c++) {
    const Cell& cell = front[c];
    Cell s{U' ', shownColor(cell.fg), shownColor(cell.bg), static_cast<Attr>(cell.attr & kAttrs)};
    if (cell.rune == 0) {
      if (leftIsWide) {
        s = shown_[c - 1];
        s.rune = 0;
        s.marks = {};
      }
      leftIsWide = false;
    } else {
      char32_t r = cell.rune;
      bool wide = false;
      if (!drawable(r)) {
        r = U'?';
      } else if (terminalWidth(r) == 2) {
        if (c + 1 >= cols) r = U' ';
        else if (front[c + 1].rune != 0) r = U'?';
        else wide = true;
      }
      s.rune = r;
      if (r == cell.rune) s.marks = cell.marks;
      leftIsWide = wide;
    }
    shown_[c] = s;
  }
}

// Sends the columns of one row that differ from what the terminal shows, in
// runs: one cursor move, then the cells one after the other.
void Painter::paintRow(std::vector<Cell>& back, int row, int cols, int& runs) {
  Cell* b = back.data() + static_cast<size_t>(row) * cols;
  bool any = false;
  for (int c = 0; c < cols; c++) {
    dirty_[c] = !(shown_[c] == b[c]);
    any = any || dirty_[c];
  }
  if (!any) return;
  // Writing over either half of a wide character blanks the other half on
  // the terminal, so both halves of a pair (old or new) are sent together.
  auto paired = [&](int c) { return shown_[c].rune == 0 || b[c].rune == 0; };
  for (int c = 1; c < cols; c++) {
    if (dirty_[c - 1] && paired(c)) dirty_[c] = 1;
  }
  for (int c = cols - 1; c > 0; c--) {
    if (dirty_[c] && paired(c)) dirty_[c - 1] = 1;
  }
  int c = 0;
  while (c < cols) {
    if (!dirty_[c]) {
      c++;
      continue;
    }
    runs++;
    moveTo(c, row, body_);
    for (; c < cols && dirty_[c]; c++) {
      put(c, cols, body_);
      b[c] = shown_[c];
    }
  }
}

void Painter::moveTo(int col, int row, std::string& out) {
  if (curX_ == col && curY_ == row) return;
  out += tparm(cup_, {row, col});
  curX_ = col;
  curY_ = row;
}

// One column of the shown row; a right half was drawn with its left half.
void Painter::put(int col, int cols, std::string& out) {
  const Cell& s = shown_[col];
  if (s.rune == 0) return;
  setStyle(s, out);
  appendUtf8(out, s.rune);
  for (char32_t m : s.marks) {
    if (m == 0) break;
    appendUtf8(out, m);
  }
  bool wide = col + 1 < cols && shown_[col + 1].rune == 0;
  curX_ += wide ? 2 : 1;
  // Past the last column the terminal waits to wrap; only a move is safe.
  if (curX_ >= cols) curX_ = curY_ = -1;
}

// One style change in one sequence: a reset only when an attribute or a
// colour must go, otherwise just what is added or changed.
void Painter::setStyle(const Cell& want, std::string& out) {
  if (styleKnown_ && sameStyle(style_, want)) return;
  bool reset = !styleKnown_ || (style_.attr & ~want.attr) != 0 ||
               (style_.fg != ColorDefault && want.fg == ColorDefault) ||
               (style_.bg != ColorDefault && want.bg == ColorDefault);
  Attr add = reset ? want.attr : static_cast<Attr>(want.attr & ~style_.attr);
  pieces_.clear();
  if (reset) pieces_.push_back(&sgr0_);
  if (add & AttrBold) pieces_.push_back(&bold_);
  if (add & AttrUnderline) pieces_.push_back(&smul_);
  if (add & AttrReverse) pieces_.push_back(&rev_);
  if (want.fg != ColorDefault && (reset || want.fg != style_.fg)) pieces_.push_back(&fg_[want.fg]);
  if (want.bg != ColorDefault && (reset || want.bg != style_.bg)) pieces_.push_back(&bg_[want.bg]);

  bool merge = pieces_.size() > 1 &&
               std::all_of(pieces_.begin(), pieces_.end(), [](const Piece* p) { return p->mergeable; });
  if (merge) {
    out += "\x1b[";
    for (size_t i = 0; i < pieces_.size(); i++) {
      if (i > 0) out += ';';
      out += pieces_[i]->params;
    }
    out += 'm';
  } else {
    for (const Piece* p : pieces_) out += p->seq;
  }
  style_ = want;
  styleKnown_ = true;
}

}  // namespace harbex::term
