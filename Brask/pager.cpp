// The pager that shows the output lines of an ex command: a single short
// line goes to the status line; more are shown page by page above the
// bottom row, which asks for a key. Lines wider than the screen wrap onto
// further rows, and a resize lays the page out again from the same place.
#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace scr = harbex::screen;

namespace {

// The rows of a line's cells at a width: a wide character (a cell and a 0
// cell) is never split; an empty line is one empty row.
std::vector<std::vector<char32_t>> wrapOutput(const std::vector<char32_t>& cells, int width) {
  std::vector<std::vector<char32_t>> rows(1);
  auto w = static_cast<size_t>(std::max(width, 1));
  for (size_t i = 0; i < cells.size(); ++i) {
    size_t need = i + 1 < cells.size() && cells[i] != 0 && cells[i + 1] == 0 ? 2 : 1;
    if (!rows.back().empty() && rows.back().size() + need > w) rows.emplace_back();
    for (size_t k = 0; k < need; ++k) rows.back().push_back(cells[i + k]);
    i += need - 1;
  }
  return rows;
}

}  // namespace

void Editor::show(const std::vector<std::string>& out) {
  if (out.empty()) return;
  if (!screen_) {
    std::string joined;
    for (const auto& l : out) joined += (joined.empty() ? "" : " ") + l;
    setMessage(joined);
    return;
  }
  if (out.size() == 1 && out[0].find('\t') == std::string::npos &&
      static_cast<int>(textCells(fromUtf8(out[0])).size()) < screen_->size().first) {
    setMessage(out[0]);
    return;
  }
  // The first row shown: an output line and a row of it.
  size_t line = 0, sub = 0;
  for (;;) {
    auto [w, h] = screen_->size();
    if (w <= 0 || h <= 0) {
      bool resized = false;
      (void)pagerKey(resized);
      if (resized) continue;
      break;
    }
    size_t page = static_cast<size_t>(std::max(h - 1, 1));
    std::vector<std::vector<char32_t>> rows;
    size_t nextLine = line, nextSub = sub;
    while (rows.size() < page && nextLine < out.size()) {
      auto wrapped = wrapOutput(textCells(fromUtf8(out[nextLine])), w);
      while (nextSub < wrapped.size() && rows.size() < page) rows.push_back(std::move(wrapped[nextSub++]));
      if (nextSub >= wrapped.size()) {
        ++nextLine;
        nextSub = 0;
      }
    }
    render(false);
    int row = h - 1 - static_cast<int>(rows.size());
    for (const auto& r : rows) {
      if (row >= 0) drawRow(row, w, r, 0, {});
      ++row;
    }
    bool more = nextLine < out.size();
    std::u32string prompt = more ? U"-- More --" : U"Press ENTER or type command to continue";
    drawRow(h - 1, w, textCells(prompt), 0, {});
    screen_->showCursor(std::min(w - 1, static_cast<int>(prompt.size())), h - 1, scr::CursorBlock);
    (void)screen_->flush();
    bool resized = false;
    Code k = pagerKey(resized);
    if (resized) continue;
    if (more) {
      if (k == 'q' || inputError_) break;
      line = nextLine;
      sub = nextSub;
      continue;
    }
    if (k != ' ' && k != scr::kCodeEnter && k != scr::kCodeEscape && k != scr::ctrlCode('c') &&
        k != scr::ctrlCode('j'))
      queue_.push_front(k);
    break;
  }
  clearMessage();
}

}  // namespace brask
