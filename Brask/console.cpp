/*
 * Keeps the lines of a small terminal and turns key presses into input for a running command.
 * Written bytes are decoded, run through an escape-sequence state machine and stored in a bounded
 * list of lines; drawing then wraps the newest of these onto the screen. The line being typed is
 * held apart from the stored lines until Enter or Ctrl-C copies it in. One mutex guards this
 * state: the public calls take it, and the private helpers expect it to be held already.
 */
#include "Brask/console.h"

#include <algorithm>
#include <cstring>

#include "Brask/cells.h"
#include "Brask/utf8.h"
#include "Harbex/unicode.h"

namespace brask {

namespace scr = harbex::screen;
using scr::ctrlCode;

namespace {

// Whether the bytes from i on are the beginning of a character that more
// bytes could still complete.
bool unfinished(std::string_view s, size_t i) { return harbex::utf8Unfinished(s, i); }

bool isEnter(Code k) { return k == scr::kCodeEnter || k == ctrlCode('j') || k == ctrlCode('m'); }

}  // namespace

Console::Console(scr::Screen* screen, std::shared_ptr<KeyPump> pump)
    : screen_(screen), pump_(std::move(pump)) {
  // One line exists from the start, so lines_.back() is valid without a check.
  lines_.emplace_back();
}

harbex::Result<size_t> Console::write(std::string_view data) {
  std::lock_guard lock(mu_);
  // Reports everything as taken, so the command sees no short write.
  if (closed_) return data.size();
  std::string bytes = std::move(partial_);
  partial_.clear();
  bytes.append(data);
  std::string_view s = bytes;
  for (size_t i = 0; i < s.size();) {
    if (unfinished(s, i)) {
      // These bytes wait for the next write: of a three-byte character cut after two, both are
      // held back yet counted as written.
      partial_ = std::string(s.substr(i));
      break;
    }
    size_t len = 1;
    int c = decodeUtf8At(s, i, len);
    put(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    i += len;
  }
  draw();
  return data.size();
}

// Handles one character by the state in esc_, which outlasts the call, so an escape sequence may
// be split over several writes.
void Console::put(char32_t c) {
  switch (esc_) {
    case 1:
      if (c == U'P' || c == U']' || c == U'^' || c == U'_')
        esc_ = 3;
      else
        esc_ = c == U'[' ? 2 : 0;
      return;
    case 2:
      // A character from '@' to '~' ends the sequence: in ESC [ 3 1 m the digits are skipped and
      // the m is dropped with them.
      if (c >= 0x40 && c <= 0x7E) esc_ = 0;
      return;
    case 3:
      if (c == 7) esc_ = 0;
      if (c == 0x1B) esc_ = 4;
      return;
    case 4:
      esc_ = c == U'\\' ? 0 : 3;
      return;
    default: break;
  }
  std::u32string& line = lines_.back();
  switch (c) {
    case 8:
      if (col_ > 0) --col_;
      return;
    case U'\t':
      // At least one space, then on to the next multiple of 8: five from column 3, eight from
      // column 8.
      do put(U' ');
      while (col_ % 8 != 0);
      return;
    case U'\n':
      lines_.emplace_back();
      while (lines_.size() > kMaxLines) lines_.pop_front();
      col_ = 0;
      return;
    // The text stays and is overwritten: "abc", a carriage return and "X" leave "Xbc".
    case U'\r': col_ = 0; return;
    case 0x1B: esc_ = 1; return;
    default: break;
  }
  if (c < 32 || c == 127) return;
  if (line.size() < col_) line.append(col_ - line.size(), U' ');
  if (col_ < line.size())
    line[col_] = c;
  else
    line.push_back(c);
  ++col_;
}

// The second test catches text followed by a carriage return, where the column is 0 but the line
// is not empty.
void Console::endLine() {
  if (col_ > 0 || !lines_.back().empty()) put(U'\n');
}

void Console::showLine(std::string_view text) {
  std::lock_guard lock(mu_);
  if (closed_) return;
  endLine();
  for (char32_t c : fromUtf8(text)) put(c);
  draw();
}

void Console::draw() {
  if (!screen_ || closed_) return;
  auto [w, h] = screen_->size();
  if (w < 1 || h < 1) return;
  // The rows of the lines from the bottom up, until the screen is full.
  std::vector<std::vector<scr::Cell>> rows;
  int cursorRow = 0, cursorCol = 0;
  for (size_t n = lines_.size(); n-- > 0 && rows.size() < static_cast<size_t>(h);) {
    bool current = n + 1 == lines_.size();
    // A copy, so the typed text can be laid in at the cursor without entering the stored line.
    std::u32string text = lines_[n];
    size_t cursorAt = col_;
    if (current) {
      if (text.size() < col_) text.append(col_ - text.size(), U' ');
      text.insert(col_, typed_);
      cursorAt = col_ + typed_.size();
    }
    std::vector<char32_t> cells;
    std::vector<scr::Cell> looks;
    size_t cursorCell = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i == cursorAt) cursorCell = cells.size();
      appendTextCells(cells, looks, text[i] == U'\t' ? U' ' : text[i]);
    }
    // At the end of the text the loop does not meet the cursor, which then belongs one past the
    // last cell.
    if (cursorAt >= text.size()) cursorCell = cells.size();
    WrapLayout wrap = wrapRows(cells, w, current);
    std::vector<std::vector<scr::Cell>> own(static_cast<size_t>(wrap.rows));
    for (size_t i = 0; i < cells.size(); ++i) own[static_cast<size_t>(wrap.row[i])].push_back(looks[i]);
    if (current) {
      cursorRow = static_cast<int>(wrap.row[cursorCell]);
      cursorCol = static_cast<int>(wrap.col[cursorCell]);
      // Counted from the bottom until the rows are known.
      cursorRow = static_cast<int>(own.size()) - 1 - cursorRow;
    }
    for (size_t r = own.size(); r-- > 0;) rows.push_back(std::move(own[r]));
  }
  size_t shown = std::min(rows.size(), static_cast<size_t>(h));
  // Just the lowest h rows are turned round; a topmost line that does not fit whole loses its
  // first rows.
  std::reverse(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown));
  for (int y = 0; y < h; ++y) {
    const std::vector<scr::Cell>* cells = static_cast<size_t>(y) < shown ? &rows[static_cast<size_t>(y)] : nullptr;
    for (int x = 0; x < w; ++x) {
      bool in = cells && static_cast<size_t>(x) < cells->size();
      screen_->setCell(x, y, in ? (*cells)[static_cast<size_t>(x)] : scr::Cell{U' '});
    }
  }
  // cursorRow counts up from the last row shown: with 10 rows shown and a count of 2, the cursor
  // goes to y = 7.
  screen_->showCursor(cursorCol, static_cast<int>(shown) - 1 - cursorRow, scr::CursorUnderline);
  (void)screen_->flush();
}

void Console::echo() {
  for (char32_t c : typed_) put(c);
  put(U'\n');
  typed_.clear();
}

// Hands out what fits and keeps the rest: with "ls\n" pending and room for 2 bytes, the next read
// gets "\n" without waiting for a key.
harbex::Result<size_t> Console::give(char* buf, size_t len) {
  size_t n = std::min(len, pending_.size());
  std::memcpy(buf, pending_.data(), n);
  pending_.erase(0, n);
  return n;
}

harbex::Result<size_t> Console::read(char* buf, size_t len) {
  std::unique_lock lock(mu_);
  if (len == 0) return size_t{0};
  if (!pending_.empty()) return give(buf, len);
  bool literal = false;
  while (!closed_ && !eof_) {
    draw();
    Code k = 0;
    if (!keys_.empty()) {
      k = keys_.front();
      keys_.pop_front();
    } else {
      // The wait for a key must not hold the lock, or the command could not write meanwhile.
      lock.unlock();
      std::optional<ScreenEvent> ev = pump_ ? pump_->commandKey() : std::nullopt;
      lock.lock();
      // close() may have run during the wait.
      if (closed_) break;
      if (!ev) {
        eof_ = true;
        break;
      }
      if (ev->key == kPasteCode) {
        // Line breaks become Enter, so pasting "a\nb" completes the line "a" and leaves b queued
        // for the next read.
        for (char32_t c : fromUtf8(ev->pasted)) keys_.push_back(c == U'\r' || c == U'\n' ? scr::kCodeEnter : c);
        continue;
      }
      k = ev->key;
    }
    if (literal) {
      literal = false;
      if (auto r = scr::runeOf(k)) typed_ += *r;
      continue;
    }
    if (isEnter(k)) {
      // Built before echo(), which clears typed_.
      pending_ = toUtf8(typed_) + "\n";
      echo();
      return give(buf, len);
    }
    if (k == scr::kCodeBackspace || k == ctrlCode('h')) {
      if (!typed_.empty()) typed_.pop_back();
    } else if (k == ctrlCode('c')) {
      typed_ += U"^C";
      echo();
      return harbex::makeError("interrupt", harbex::ErrKind::Interrupted);
    } else if (k == ctrlCode('d') || k == ctrlCode('z')) {
      // eof_ is not reset, so later reads give the end of input too.
      if (typed_.empty()) eof_ = true;
    } else if (k == ctrlCode('u')) {
      typed_.clear();
    } else if (k == ctrlCode('w')) {
      while (!typed_.empty() && typed_.back() == U' ') typed_.pop_back();
      while (!typed_.empty() && typed_.back() != U' ') typed_.pop_back();
    } else if (k == ctrlCode('v')) {
      literal = true;
    } else if (k == scr::kCodeTab) {
      typed_ += U'\t';
    } else if (k >= 32 && k < scr::kCodeFirstKey && k != 127 && k <= 0x10FFFF) {
      typed_ += static_cast<char32_t>(k);
    }
  }
  return size_t{0};
}

std::vector<Code> Console::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  // The line being edited goes before the queued keys, which were to follow it.
  std::vector<Code> keys(typed_.begin(), typed_.end());
  keys.insert(keys.end(), keys_.begin(), keys_.end());
  typed_.clear();
  keys_.clear();
  return keys;
}

std::vector<std::string> Console::lines() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& l : lines_) out.push_back(toUtf8(l));
  return out;
}

}  // namespace brask
