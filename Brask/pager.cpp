// The pager that shows the output lines of an ex command: a single short
// line goes to the status line; more are shown page by page above the
// bottom row, which asks for a key.
#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace scr = harbex::screen;

void Editor::show(const std::vector<std::string>& out) {
  if (out.empty()) return;
  if (out.size() == 1 && out[0].find('\t') == std::string::npos) {
    setMessage(out[0]);
    return;
  }
  if (!screen_) {
    std::string joined;
    for (const auto& l : out) joined += (joined.empty() ? "" : " ") + l;
    setMessage(joined);
    return;
  }
  auto [w, h] = screen_->size();
  size_t page = static_cast<size_t>(std::max(h - 1, 1));
  for (size_t at = 0; at < out.size();) {
    size_t end = std::min(out.size(), at + page);
    render(false);
    int row = h - 1 - static_cast<int>(end - at);
    for (size_t i = at; i < end; ++i, ++row)
      if (row >= 0) drawRow(row, w, textCells(fromUtf8(out[i])), 0, {});
    bool more = end < out.size();
    std::u32string prompt = more ? U"-- More --" : U"Press ENTER or type command to continue";
    drawRow(h - 1, w, textCells(prompt), 0, {});
    screen_->showCursor(std::min(w - 1, static_cast<int>(prompt.size())), h - 1, scr::CursorBlock);
    (void)screen_->flush();
    Code k = rawKey();
    if (more) {
      if (k == 'q') break;
      at = end;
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
