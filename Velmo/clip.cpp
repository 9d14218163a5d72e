// The clip: Cut, Copy, Paste and Clear, the exchange with a system
// clipboard, and pastes from the terminal.
#include "Velmo/editor.h"

namespace velmo {

namespace {

constexpr size_t kClipboardMax = size_t{1} << 20;

// Decodes UTF-8, calling f for each character; bytes that are not UTF-8
// are skipped.
template <class F>
void eachChar(std::string_view s, F&& f) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > s.size() || !validUtf8(s.substr(i, len))) {
      ++i;
      continue;
    }
    char32_t c = len == 1 ? b : (b & (0xFF >> (len + 1)));
    for (size_t k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    f(c);
    i += len;
  }
}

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
  eachChar(text, [&](char32_t c) {
    if (cr && c == '\n') {
      cr = false;
      return;
    }
    cr = c == '\r';
    if (cr) c = '\n';
    if (!dropped(c)) appendUtf8(out, c);
  });
  return out;
}

}  // namespace

std::string cleanClipboard(std::string_view text) {
  if (text.size() > kClipboardMax) {
    text = text.substr(0, kClipboardMax);
    text = text.substr(0, validUtf8Prefix(text));
  }
  return normalized(text);
}

LineList piecesOf(std::string_view utf8, int64_t tabStop) {
  LineList l;
  std::u32string piece;
  auto flush = [&] {
    l.append(makeLine(piece, tabStop));
    piece.clear();
  };
  eachChar(utf8, [&](char32_t c) {
    if (c == '\n') {
      flush();
    } else {
      piece += c;
    }
  });
  flush();
  return l;
}

void Editor::cut() {
  if (!hasSel()) return;
  clip = selText(clipLine);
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
      if (!text.empty() && text != clip.joined()) {
        lines = false;
        return piecesOf(text, tabStop);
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
  LineList text = piecesOf(normalized(utf8), tabStop);
  if (text.size() == 1 && text[0].empty()) return;
  if (hasSel()) deleteSel();
  sel = false;
  insertText(text);
  want = cx;
}

void Editor::flushClip() {
  if (!clipOut) return;
  clipOut = false;
  if (!opts.clipboard) return;
  auto st = opts.clipboard->set(clip.joined());
  if (!st && !clipWarned) {
    clipWarned = true;
    ui.message = "The computer's clipboard can't be used: " + st.error().message;
  }
}

}  // namespace velmo
