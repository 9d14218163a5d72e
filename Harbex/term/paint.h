// The bytes of one frame: what changed between the picture a program drew
// and what the terminal shows, as cursor moves, style changes and text. The
// painter remembers the terminal's style, cursor position, visibility and
// shape between frames, so a frame sends only what differs.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/screen/screen.h"
#include "Harbex/term/terminfo.h"

namespace harbex::term {

// Where the cursor stands after a frame, and its shape.
struct CursorWish {
  int col = 0;
  int row = 0;
  screen::Cursor shape = screen::CursorHidden;
};

class Painter {
 public:
  // colors: 0 sends no colours, below 16 only the eight basic ones. shapes:
  // send cursor-shape sequences.
  Painter(const Terminfo& ti, int colors, bool shapes);

  // Appends to out the bytes that make the terminal show front (rows of
  // cols cells) and the cursor. back holds what the terminal shows, one
  // cell per column as it appears there, and is brought up to date. With
  // full the screen is cleared and everything drawn again; otherwise only
  // the rows marked in changedRows are looked at (all when it is null).
  // When the cursor goes back to where it stood, the frame saves and
  // restores it (ESC 7, ESC 8) rather than moving it there again.
  //
  // Each column shows what its cell says, with these exceptions, so that
  // the terminal's columns never drift from the cells: a character that is
  // not drawable (width.h), or is wide where the next cell is no right half
  // (rune 0), is drawn as "?"; a wide character in the last column as a
  // blank; a right half whose left neighbour is not a wide character as a
  // blank. Colours count as the terminal shows them (with eight colours,
  // light blue looks like blue), attributes other than reverse, bold and
  // underline not at all.
  void frame(const std::vector<screen::Cell>& front, std::vector<screen::Cell>& back, int cols,
             int rows, bool full, const CursorWish& cursor, std::string& out,
             const std::vector<unsigned char>* changedRows = nullptr);

  // Forgets the terminal's style, cursor position, visibility and shape;
  // the next frame sends whatever it needs of them again.
  void forget();

  // A cursor shape has been sent since the painter was made.
  bool shapeSent() const { return shapeEverSent_; }

 private:
  struct Piece {
    std::string seq;
    std::string params;  // what stands between ESC [ and m
    bool mergeable = false;
  };
  static Piece piece(std::string seq);

  screen::Color shownColor(screen::Color c) const;
  void shownRow(const screen::Cell* front, int cols);
  void paintRow(std::vector<screen::Cell>& back, int row, int cols, int& runs);
  void moveTo(int col, int row, std::string& out);
  void setStyle(const screen::Cell& want, std::string& out);
  void put(int col, int cols, std::string& out);

  std::string cup_, civis_, cnorm_, clear_;
  Piece sgr0_, bold_, smul_, rev_;
  std::array<Piece, 16> fg_, bg_;
  int colors_;
  bool shapes_;

  // What the terminal is doing; unknown after forget().
  bool styleKnown_ = false;
  screen::Cell style_;  // rune unused
  int curX_ = -1, curY_ = -1;
  int visible_ = -1;  // 0 hidden, 1 shown, -1 unknown
  int shape_ = -1;    // last shape sent, -1 unknown
  bool shapeEverSent_ = false;

  // Scratch space of one frame.
  std::vector<screen::Cell> shown_;
  std::vector<unsigned char> dirty_;
  std::vector<const Piece*> pieces_;
  std::string body_;
};

}  // namespace harbex::term
