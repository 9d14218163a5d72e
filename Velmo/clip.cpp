// The clip: Cut, Copy, Paste and Clear, the exchange with a system
// clipboard, and pastes from the terminal.
#include "Velmo/editor.h"

namespace velmo {

namespace {

// The most bytes taken from a system clipboard, 1 MiB; the rest is cut off.
constexpr size_t kClipboardMax = size_t{1} << 20;

bool dropped(char32_t c) {
  if (c == '\n' || c == '\t') return false;
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFFFD;
}

// Line ends made "\n"; control characters other than "\n" and tab, C1
// controls and U+FFFD dropped.
std::string normalized(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool cr = false;
  for (size_t i = 0; i < text.size();) {
    char32_t c = nextUtf8(text, i);
    if (c == kNotUtf8) continue;
    // A carriage return is written as "\n" at once, and a "\n" right behind it is skipped, so
    // "a\r\nb" has one line end and "a\r\r\nb" two.
    if (cr && c == '\n') {
      cr = false;
      continue;
    }
    cr = c == '\r';
    if (cr) c = '\n';
    if (!dropped(c)) appendUtf8(out, c);
  }
  return out;
}

}  // namespace

std::string cleanClipboard(std::string_view text) {
  if (text.size() > kClipboardMax) {
    text = text.substr(0, kClipboardMax);
    // The cut can fall inside a character, so its broken end is taken off too.
    text = text.substr(0, validUtf8Prefix(text));
  }
  return normalized(text);
}

void Editor::cut() {
  if (!hasSel()) return;
  clip = selText(clipLine);
  // Marks the clip as not yet handed to the system clipboard; flushClip does that later.
  clipOut = true;
  deleteSel();
}

void Editor::copy() {
  if (!hasSel()) return;
  clip = selText(clipLine);
  clipOut = true;
}

void Editor::clear() { deleteSel(); }

LineList Editor::pasteText(bool& lines) {
  if (opts.clipboard) {
    auto got = opts.clipboard->get();
    if (got) {
      std::string text = cleanClipboard(*got);
      // When both hold the same text the clip is used, because only it knows, through clipLine,
      // whether it holds whole lines.
      if (!text.empty() && text != clip.joined()) {
        lines = false;
        return LineList::fromUtf8(text, tabStop);
      }
    } else if (!clipWarned) {
      clipWarned = true;
      ui.message = "The computer's clipboard can't be used: " + got.error().message;
    }
  }
  lines = clipLine;
  return clip;
}

void Editor::paste() {
  bool lines = false;
  LineList text = pasteText(lines);
  if (text.empty() || (text.size() == 1 && text[0].empty())) return;
  if (hasSel()) deleteSel();
  if (lines) {
    // The empty last line is dropped, so "a" and "" go in as one line and cy moves down by 1.
    if (text.size() > 1 && text[text.size() - 1].empty()) text.erase(text.size() - 1, 1);
    spliceLines(cy, 0, text);
    cy += static_cast<int64_t>(text.size());
    cx = 0;
    show();
  } else {
    insertText(text);
  }
  sel = false;
  want = cx;
}

void Editor::insertPaste(std::string_view utf8) {
  LineList text = LineList::fromUtf8(normalized(utf8), tabStop);
  if (text.size() == 1 && text[0].empty()) return;
  if (hasSel()) deleteSel();
  sel = false;
  insertText(text);
  want = cx;
}

void Editor::flushClip() {
  if (!clipOut) return;
  clipOut = false;
  // The terminal's clipboard too, where it takes one (over ssh as well).
  if (scr && scr->caps().clipboard) scr->copyToClipboard(clip.joined());
  if (!opts.clipboard) return;
  auto st = opts.clipboard->set(clip.joined());
  if (!st && !clipWarned) {
    clipWarned = true;
    ui.message = "The computer's clipboard can't be used: " + st.error().message;
  }
}

}  // namespace velmo
