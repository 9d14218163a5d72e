// Insert mode: every key goes into the text at once and is recorded, so a
// count types the same again and "." repeats the whole insertion.
#include <algorithm>

#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

constexpr std::int64_t kMaxText = 10485760;
// Much lower than kMaxText, since replayed keys are separate edits while plain text goes in as
// one.
constexpr std::int64_t kMaxReplayedKeys = 100000;

bool isBlankChar(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

void Editor::insert(std::int64_t count, char32_t kind) {
  bool opens = kind == U'o' || kind == U'O';
  if (opens) openLine(kind == U'O');
  inserting_ = true;
  insertRec_.clear();
  auto typeRaw = [&](Code next) {
    auto c = scr::runeOf(next);
    if (!c) return;
    // A line feed given through Ctrl-V breaks the line: a line never holds
    // one.
    if (*c == U'\n')
      insertBreak(false);
    else
      insertRune(*c);
  };
  for (;;) {
    Code k = keyMouse();
    if (k == scr::kCodeEscape) break;
    // Ctrl-C leaves insert mode too, but types nothing again for a count.
    if (k == ctrlCode('c')) {
      count = 1;
      break;
    }
    if (k == kPasteCode) {
      insertPaste();
      saveRecovery(false);
      continue;
    }
    insertRec_.push_back(k);
    if (k == ctrlCode('v')) {
      Code next = key();
      insertRec_.push_back(next);
      typeRaw(next);
    } else {
      insertKey(k);
    }
    // What is typed is kept in the recovery copy as it comes, not only
    // after Esc.
    saveRecovery(false);
  }
  if (!inputError_) {
    auto keys = static_cast<std::int64_t>(insertRec_.size()) + (opens ? 1 : 0);
    if (count > 1 && count * keys > kMaxText) {
      setMessage("E1240: Resulting text too long", true);
      count = 1;
    }
    // The new lines of o and O take the indentation with autoindent, which
    // a plain line break would not give them: those are replayed instead.
    if (count > 1 && !(opens && opt_.autoIndent)) {
      if (auto typed = typedText(insertRec_)) {
        std::u32string once = opens ? U"\n" + *typed : *typed;
        std::u32string all;
        for (std::int64_t i = 1; i < count; ++i) all += once;
        cur_ = insertText(cur_, toUtf8(all));
        count = 1;
      }
    }
    if (count > 1 && keys * count > kMaxReplayedKeys) {
      setMessage("E1240: Resulting text too long", true);
      count = 1;
    }
    for (std::int64_t i = 1; i < count; ++i) {
      if (opens) openLine(false);
      for (size_t j = 0; j < insertRec_.size(); ++j) {
        if (insertRec_[j] == ctrlCode('v') && j + 1 < insertRec_.size())
          typeRaw(insertRec_[++j]);
        else
          insertKey(insertRec_[j]);
      }
    }
  }
  inserting_ = false;
  cur_.col = stepClusters(cur_.line, cur_.col, -1, 0);
  clampCursor();
  wantEnd_ = false;
  want_ = screenCol(cur_.line, cur_.col);
}

void Editor::openLine(bool above) {
  Line indent = opt_.autoIndent ? indentOf(cur_.line) : Line();
  std::int64_t col = static_cast<std::int64_t>(indent.size());
  std::int64_t at = above ? cur_.line : cur_.line + 1;
  replaceLines(at, at, {std::move(indent)});
  cur_ = Pos{at, col};
}

// Pasted text goes in as it is, without autoindent or expandtab, in one
// piece; a line end ("\r", "\n" or "\r\n") breaks the line. It is recorded
// as Ctrl-V and each character, so a count and "." insert it the same way.
void Editor::insertPaste() {
  if (!rec_.empty() && rec_.back() == kPasteCode) rec_.pop_back();
  if (recording_ && !macroKeys_.empty() && macroKeys_.back() == kPasteCode) macroKeys_.pop_back();
  std::string text;
  text.reserve(pasted_.size());
  for (size_t i = 0; i < pasted_.size(); ++i) {
    if (pasted_[i] != '\r') {
      text += pasted_[i];
    } else {
      text += '\n';
      if (i + 1 < pasted_.size() && pasted_[i + 1] == '\n') ++i;
    }
  }
  pasted_.clear();
  for (char32_t c : fromUtf8(text)) {
    for (Code k : {ctrlCode('v'), static_cast<Code>(c)}) {
      insertRec_.push_back(k);
      rec_.push_back(k);
      record(k);
    }
  }
  cur_ = insertText(cur_, text);
}

void Editor::insertRune(char32_t c) {
  auto col = static_cast<size_t>(cur_.col);
  spliceLine(cur_.line, col, col, std::u32string_view(&c, 1));
  ++cur_.col;
}

// Both halves are built before replaceLines, as l stands for the line being replaced. With indent,
// "  abcd" split at column 4 gives "  ab" and "  cd", with the cursor at column 2.
void Editor::insertBreak(bool indent) {
  const Line& l = lineAt(cur_.line);
  auto col = static_cast<size_t>(cur_.col);
  Line ind = indent ? indentOf(cur_.line) : Line();
  std::int64_t indentLen = static_cast<std::int64_t>(ind.size());
  std::u32string next = ind.text();
  l.appendTo(next, col);
  std::vector<Line> two{Line::of(l.text(0, col)), Line::of(next)};
  replaceLines(cur_.line, cur_.line + 1, std::move(two));
  cur_ = Pos{cur_.line + 1, indentLen};
}

void Editor::insertKey(Code k) {
  const Line& l = lineAt(cur_.line);
  auto len = static_cast<std::int64_t>(l.size());
  auto col = static_cast<size_t>(cur_.col);
  switch (k) {
    case scr::kCodeEnter:
    case ctrlCode('j'): insertBreak(opt_.autoIndent); return;
    case scr::kCodeTab:
      if (opt_.expandTab) {
        std::int64_t ts = opt_.tabStop;
        std::int64_t spaces = ts - screenCol(cur_.line, cur_.col) % ts;
        spliceLine(cur_.line, col, col, std::u32string(static_cast<size_t>(spaces), U' '));
        cur_.col += spaces;
      } else {
        insertRune(U'\t');
      }
      return;
    case scr::kCodeBackspace:
    case ctrlCode('h'):
      if (cur_.col == 0) {
        if (cur_.line == 0) return;
        const Line& prev = lineAt(cur_.line - 1);
        std::int64_t at = static_cast<std::int64_t>(prev.size());
        replaceLines(cur_.line - 1, cur_.line + 1, {Line::joined(prev, l)});
        cur_ = Pos{cur_.line - 1, at};
      } else {
        // A character goes with the marks that join it.
        std::int64_t from = stepClusters(cur_.line, cur_.col, -1, 0);
        spliceLine(cur_.line, static_cast<size_t>(from), col, U"");
        cur_.col = from;
      }
      return;
    case scr::kCodeDelete:
      if (cur_.col < len)
        spliceLine(cur_.line, col, static_cast<size_t>(stepClusters(cur_.line, cur_.col, 1, len)), U"");
      return;
    case ctrlCode('w'): {
      size_t from = col;
      while (from > 0 && isBlankChar(l[from - 1])) --from;
      if (from > 0) {
        bool word = wordClass(Pos{cur_.line, static_cast<std::int64_t>(from - 1)}, false) == 2;
        while (from > 0 && !isBlankChar(l[from - 1]) &&
               (wordClass(Pos{cur_.line, static_cast<std::int64_t>(from - 1)}, false) == 2) == word)
          --from;
      }
      if (from < col) {
        spliceLine(cur_.line, from, col, U"");
        cur_.col = static_cast<std::int64_t>(from);
      }
      return;
    }
    case ctrlCode('u'):
      if (col > 0) spliceLine(cur_.line, 0, col, U"");
      cur_.col = 0;
      return;
    case scr::kCodeLeft:
      cur_.col = stepClusters(cur_.line, cur_.col, -1, 0);
      return;
    case scr::kCodeRight:
      cur_.col = stepClusters(cur_.line, cur_.col, 1, len);
      return;
    case scr::kCodeHome: cur_.col = 0; return;
    case scr::kCodeEnd: cur_.col = len; return;
    case scr::kCodeUp:
    case scr::kCodeDown: {
      std::int64_t to = cur_.line + (k == scr::kCodeUp ? -1 : 1);
      if (to < 0 || to >= lineCount()) return;
      cur_ = Pos{to, std::min(cur_.col, lineLen(to))};
      return;
    }
    case ctrlCode('t'):
    case ctrlCode('d'): reindent(k == ctrlCode('t')); return;
    case ctrlCode('v'): return;
    default:
      if (auto c = scr::runeOf(k)) insertRune(*c);
  }
}

// Ctrl-T and Ctrl-D: the indentation of the cursor line one shiftwidth
// deeper or shallower, rounded to a multiple of it; the cursor stays on the
// character it was on.
void Editor::reindent(bool deeper) {
  const Line& l = lineAt(cur_.line);
  std::int64_t ts = std::max<std::int64_t>(opt_.tabStop, 1), sw = std::max<std::int64_t>(opt_.shiftWidth, 1);
  std::int64_t width = 0;
  size_t b = 0;
  for (; b < l.size() && isBlankChar(l[b]); ++b) width = l[b] == U'\t' ? (width / ts + 1) * ts : width + 1;
  std::int64_t w = deeper ? (width / sw + 1) * sw : std::max<std::int64_t>((width - 1) / sw * sw, 0);
  if (width == 0 && !deeper) return;
  std::u32string indent;
  if (!opt_.expandTab) indent.append(static_cast<size_t>(w / ts), U'\t');
  indent.append(static_cast<size_t>(opt_.expandTab ? w : w % ts), U' ');
  std::int64_t col = cur_.col - static_cast<std::int64_t>(b);
  spliceLine(cur_.line, 0, b, indent);
  cur_.col = static_cast<std::int64_t>(indent.size()) + std::max<std::int64_t>(col, 0);
}

// Gives the text the keys would type, or nothing if a key does more than add fixed text, such as
// Backspace or a move; insert then replays the keys. The rules must match those of insertKey, or
// repeats would differ from the first pass. Enter with autoindent and Tab with expandtab are
// turned away because their result depends on the line or column.
std::optional<std::u32string> Editor::typedText(const std::vector<Code>& keys) const {
  std::u32string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    Code k = keys[i];
    if (k == ctrlCode('v') && i + 1 < keys.size()) {
      auto c = scr::runeOf(keys[++i]);
      if (!c) return std::nullopt;
      out += *c;
    } else if ((k == scr::kCodeEnter || k == ctrlCode('j')) && !opt_.autoIndent) {
      out += U'\n';
    } else if (k == scr::kCodeTab && !opt_.expandTab) {
      out += U'\t';
    } else if (k >= 32 && k < scr::kCodeFirstKey) {
      out += static_cast<char32_t>(k);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace brask
