// Find, Find Next and Previous, Replace (one match at a time or all at
// once) and Go To Line. Searches are literal, line by line, and wrap around
// the text; a match found is shown as a selection.
#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/help.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

void matchNotFound(Editor& ed) { ed.msgBox("", {"Match not found"}, kOkHelp); }

void changed(Editor& ed, int64_t n) {
  ed.msgBox("", {std::to_string(n) + (n == 1 ? " occurrence changed" : " occurrences changed")},
            kOkHelp);
}

}  // namespace

// Gives the selected text, or the word at the cursor, or the nearest one to its left. In "one two,
// one" with the cursor on the comma, the steps go back to the end of "two" and then to its start.
// With no word on either side of that search the result is empty.
std::string Editor::wordAt() const {
  if (hasSel() && !lineSel()) return selection();
  LineView l = line(cy);
  size_t i = std::min(colIndex(cy, cx).index, l.size());
  size_t from = i, to = i;
  if (i < l.size() && wordCharAt(l, i)) {
    while (to < l.size() && wordCharAt(l, to)) ++to;
  } else {
    // The nearest word to the left.
    while (from > 0 && !wordCharAt(l, from - 1)) --from;
    to = from;
  }
  while (from > 0 && wordCharAt(l, from - 1)) --from;
  return l.sub(from, to).utf8();
}

// Tells whether the literal pattern stands exactly at index. One character is compared with one
// character, so a match has the length of the pattern, which callers rely on when they step over
// it. An empty pattern matches nowhere.
bool Editor::matchAt(LineView l, size_t index, const std::u32string& pattern) const {
  if (pattern.empty() || index + pattern.size() > l.size()) return false;
  for (size_t k = 0; k < pattern.size(); ++k) {
    char32_t c = l[index + k], p = pattern[k];
    if (c == p) continue;
    if (find.matchCase) return false;
    if (c < 128 && p < 128) {
      // Most text is ASCII: no need to ask the Unicode tables.
      if ((c | 0x20) != (p | 0x20) || (c | 0x20) < 'a' || (c | 0x20) > 'z') return false;
    } else if (lowerRune(c) != lowerRune(p)) {
      return false;
    }
  }
  if (!find.wholeWord) return true;
  size_t end = index + pattern.size();
  // The start and the end of the line count as word borders.
  return !(index > 0 && wordCharAt(l, index - 1)) && !(end < l.size() && wordCharAt(l, end));
}

std::shared_ptr<const LineRegex> Editor::findRegex() const {
  if (!find.regex) return nullptr;
  // The compiled expression is kept in find and made anew only when the text or the case option
  // differs. Whole Word is not part of this check, because it is handed to the matcher at each
  // use. An expression that doesn't compile leaves null and is tried again at the next call.
  if (find.reFor != find.what || find.reCase != find.matchCase || !find.re) {
    auto re = LineRegex::compile(find.what, find.matchCase);
    find.re = re ? *re : nullptr;
    find.reFor = find.what;
    find.reCase = find.matchCase;
  }
  return find.re;
}

// Only the start of a match has to lie from "from" up to, but not including, "to"; the match
// itself may reach further. Callers therefore pass i and i + 1 to ask about a match at exactly i.
std::optional<Span> Editor::firstMatchIn(LineView l, size_t from, size_t to) const {
  if (find.regex) {
    auto re = findRegex();
    if (!re) return std::nullopt;
    return LineMatcher(*re, l, find.wholeWord).first(from, to);
  }
  std::u32string pattern = utf32Of(find.what);
  to = std::min(to, l.size());
  for (size_t i = from; i < to; ++i) {
    if (matchAt(l, i, pattern)) return Span{i, pattern.size()};
  }
  return std::nullopt;
}

// Unlike in firstMatchIn, "to" is itself a permitted start. In "ab ab ab" with "ab" and a "to" of
// 4, the starts tried are 4 and then 3, where it matches.
std::optional<Span> Editor::lastMatchIn(LineView l, size_t from, size_t to) const {
  if (find.regex) {
    auto re = findRegex();
    if (!re) return std::nullopt;
    return LineMatcher(*re, l, find.wholeWord).last(from, to);
  }
  std::u32string pattern = utf32Of(find.what);
  // Without this check the subtraction below would wrap round to a huge number.
  if (pattern.size() > l.size()) return std::nullopt;
  for (size_t i = std::min(to, l.size() - pattern.size()) + 1; i-- > from;) {
    if (matchAt(l, i, pattern)) return Span{i, pattern.size()};
  }
  return std::nullopt;
}

std::u32string Editor::replacementAt(LineView l, const Span& m) const {
  if (auto re = findRegex()) {
    LineMatcher mt(*re, l, find.wholeWord);
    // The match is run again at its own start, so that the matcher holds what the replacement text
    // may refer to.
    if (mt.first(m.start, m.start + 1, true)) return mt.replacement(find.to);
  }
  return utf32Of(find.to);
}

std::tuple<int64_t, size_t, bool> Editor::search(bool skipAtCursor) const {
  if (find.what.empty() || (find.regex && !findRegex())) return {0, 0, false};
  size_t start = colIndex(cy, cx).index;
  // A regular expression goes on after the whole match it passes over (a
  // digit inside a number is no next match).
  auto passed = [&](const Span& m) { return find.regex ? std::max<size_t>(m.len, 1) : 1; };
  if (hasSel() && !lineSel()) {
    // A selected match is passed over even when skipAtCursor is false. This is how verify gets on
    // after a skip: the selection is still there. After a replacement it clears the selection, and
    // the search goes on from the cursor.
    size_t selStart = selCols().first;
    if (auto m = firstMatchIn(line(cy), selStart, selStart + 1)) start = selStart + passed(*m);
  } else if (skipAtCursor) {
    if (auto m = firstMatchIn(line(cy), start, start + 1)) start += passed(*m);
  }
  int64_t n = lastLine() + 1;
  // The cursor's row is visited twice, first from the start onwards and, after all other rows,
  // from 0 up to the start. In the single line "ab x" with the cursor at 3, the first visit finds
  // nothing and the second finds "ab" at 0.
  for (int64_t k = 0; k <= n; ++k) {
    int64_t row = (cy + k) % n;
    LineView l = line(row);
    size_t from = k == 0 ? start : 0;
    size_t to = k == n ? std::min(start, l.size()) : l.size();
    if (auto m = firstMatchIn(l, from, to)) return {row, m->start, true};
  }
  return {0, 0, false};
}

std::tuple<int64_t, size_t, bool> Editor::searchPrev() const {
  if (find.what.empty() || (find.regex && !findRegex())) return {0, 0, false};
  // Starting from the front of the selection keeps the match just shown from being found again
  // before the search has gone round.
  size_t start = hasSel() && !lineSel() ? selCols().first : colIndex(cy, cx).index;
  int64_t n = lastLine() + 1;
  for (int64_t k = 0; k <= n; ++k) {
    // The remainder is negative once k is larger than cy, so n is added to bring it back into
    // range.
    int64_t row = ((cy - k) % n + n) % n;
    LineView l = line(row);
    // The first visit looks before the start, the second at and after it.
    if (k == 0 && start == 0) continue;
    size_t from = k == n ? start : 0;
    size_t to = k == 0 ? start - 1 : l.size();
    if (auto m = lastMatchIn(l, from, to)) return {row, m->start, true};
  }
  return {0, 0, false};
}

// The search methods return only where a match starts, so it is matched once more here for its
// length, which varies with a regular expression. The anchor goes to the start and the cursor to
// the end.
void Editor::selectMatch(int64_t row, size_t index) {
  auto m = firstMatchIn(line(row), index, index + 1);
  size_t len = m ? m->len : utf32Of(find.what).size();
  sel = true;
  all = false;
  ay = cy = row;
  ax = indexCol(row, index);
  cx = want = indexCol(row, index + len);
  show();
  // A long match may have scrolled its own start out of view; the start takes precedence over the
  // end.
  if (left > ax) left = ax;
}

bool Editor::findNext() {
  auto [row, index, found] = search(true);
  if (!found) {
    matchNotFound(*this);
    return false;
  }
  selectMatch(row, index);
  return true;
}

// With no search text yet, the word at the cursor becomes it.
static bool haveSearchText(Editor& ed) {
  if (ed.find.used) return true;
  std::string w = ed.wordAt();
  if (w.empty()) return false;
  // A selection counts as the word here, since wordAt returns it whole.
  ed.find.what = w;
  ed.find.used = true;
  return true;
}

void Editor::repeatFind() {
  if (haveSearchText(*this)) findNext();
}

void Editor::findPrevious() {
  if (!haveSearchText(*this)) return;
  auto [row, index, found] = searchPrev();
  if (found) {
    selectMatch(row, index);
  } else {
    matchNotFound(*this);
  }
}

// Builds the part that Find and Replace share. takeOptions and badPattern look the items up by the
// names given here, so a name must change in all three places.
Dialog Editor::searchBox(std::string_view title, bool withReplace) {
  Dialog d;
  d.title = std::string(title);
  d.w = 64;
  d.h = withReplace ? 13 : 10;
  // A selection proposes its text; a regular expression is proposed again
  // as it was.
  std::string proposed = find.regex && find.used ? "" : wordAt();
  d.addLabel(1, 1, "Find &What:");
  d.addField("what", 14, 1, 46, 127, proposed.empty() ? find.what : proposed).history =
      find.whatHistory;
  if (withReplace) {
    d.addLabel(1, 4, "Re&place With:");
    d.addField("to", 14, 4, 46, 127, find.to).history = find.toHistory;
  }
  int r = withReplace ? 6 : 3;
  d.addCheck("case", 2, r, "Match &Upper/Lowercase", find.matchCase);
  d.addCheck("whole", 34, r, "W&hole Word", find.wholeWord);
  d.addCheck("regex", 2, r + 1, "&Regular Expression", find.regex);
  return d;
}

namespace {

// Keeps text as the newest entry of a history (once, at most 20 entries).
void remember(std::vector<std::string>& history, const std::string& text) {
  if (text.empty()) return;
  // Removing an equal entry first makes a repeated text move to the newest place instead of
  // appearing twice.
  history.erase(std::remove(history.begin(), history.end(), text), history.end());
  history.push_back(text);
  if (history.size() > 20) history.erase(history.begin());
}

// A reason from RE2, cut to what a message box shows well.
std::string shortReason(std::string why) {
  if (why.size() > 60) why = why.substr(0, 57) + "...";
  return why;
}

}  // namespace

// Checks what is in the dialog before takeOptions stores it, so a refused pattern leaves the
// current search as it was. An empty result means there is nothing to complain about. The Find
// dialog has no "to" item and skips the second check.
std::vector<std::string> Editor::badPattern(const Dialog& d) const {
  const Item* regex = d.find("regex");
  if (!regex || !regex->checked) return {};
  const Item* what = d.find("what");
  const Item* cased = d.find("case");
  auto re = LineRegex::compile(what->textUtf8(), cased && cased->checked);
  if (!re) return {"The regular expression is not valid:", shortReason(re.error().message)};
  if (const Item* to = d.find("to")) {
    if (auto why = (*re)->checkReplacement(to->textUtf8())) {
      return {"The replacement text is not valid:", shortReason(*why)};
    }
  }
  return {};
}

void Editor::takeOptions(const Dialog& d) {
  if (const Item* it = d.find("what")) find.what = it->textUtf8();
  if (const Item* it = d.find("to")) find.to = it->textUtf8();
  if (const Item* it = d.find("case")) find.matchCase = it->checked;
  if (const Item* it = d.find("whole")) find.wholeWord = it->checked;
  if (const Item* it = d.find("regex")) find.regex = it->checked;
  remember(find.whatHistory, find.what);
  // A plain Find leaves the replacement text and its history alone.
  if (d.find("to")) remember(find.toHistory, find.to);
  find.used = true;
}

void Editor::findDialog() {
  Dialog d = searchBox("Find", false);
  addButtons(d, {"OK", "Cancel", "&Help"});
  // The dialog object outlives the message box, so after a complaint the user goes on with the
  // text already typed.
  for (;;) {
    auto id = runDialogWithHelp(d);
    if (!id || *id != "ok" || d.find("what")->text.empty()) return;
    if (auto why = badPattern(d); !why.empty()) {
      msgBox("", why, kOkHelp);
      continue;
    }
    takeOptions(d);
    findNext();
    return;
  }
}

void Editor::replaceDialog() {
  Dialog d = searchBox("Replace", true);
  addButtons(d, {"Find and &Verify", "Replace &All", "Cancel", "&Help"});
  harbex::Result<ButtonId> id = ButtonId();
  for (;;) {
    id = runDialogWithHelp(d);
    if (!id || d.find("what")->text.empty()) return;
    if (*id != "find and verify" && *id != "replace all") return;
    auto why = badPattern(d);
    // This is the only way out of the loop that leads to a replacement, so below it the pattern
    // has been checked and the button is one of the two.
    if (why.empty()) break;
    msgBox("", why, kOkHelp);
  }
  if (*id == "find and verify") {
    takeOptions(d);
    verify();
  } else if (*id == "replace all") {
    takeOptions(d);
    if (int64_t n = changeAll(); n > 0) {
      changed(*this, n);
    } else {
      matchNotFound(*this);
    }
  }
}

void Editor::verify() {
  // The match at the cursor is asked about as well, unlike in findNext.
  auto [row, index, found] = search(false);
  if (!found) {
    matchNotFound(*this);
    return;
  }
  int64_t startRow = row;
  auto startIndex = static_cast<int64_t>(index);
  // Once the search has gone past the end of the text it stays wrapped: from
  // then on only matches before the starting point are asked about, so
  // skipping every match ends at the start instead of going round again.
  bool wrapped = false;
  int64_t count = 0;
  Dialog ask;
  ask.title = "Replace";
  // 44 columns, or as wide as the buttons need (as a message box is): the
  // four buttons take 49.
  const std::vector<std::string> buttons = {"&Replace", "&Skip", "Cancel", "&Help"};
  ask.w = std::max(44, buttonsWidth(buttons) + 4);
  ask.h = 6;
  ask.ref = "F1=Help  Enter=Execute  Esc=Cancel  Tab=Next Field";
  addButtons(ask, buttons);
  for (;;) {
    selectMatch(row, index);
    ask.focus = 0;
    auto id = runDialog(ask);
    if (id && *id == "help") {
      helpFor(*this, "Replace");
      // The same match is selected and asked about again after the help.
      continue;
    }
    if (id && *id == "replace") {
      LineView l = line(row);
      auto m = firstMatchIn(l, index, index + 1).value_or(Span{index, 0});
      std::u32string to = replacementAt(l, m);
      setLine(row, concat({l.sub(0, index), LineView(to), l.sub(index + m.len)}, tabStop));
      sel = false;
      // Going on behind the inserted text keeps it from being searched: replacing "a" with "aa"
      // would otherwise never get past it.
      cx = want = ax = indexCol(row, index + to.size());
      ++count;
      if (row == startRow && static_cast<int64_t>(index) < startIndex) {
        // The starting point moves with the text before it. If the run began at 4 in "a a a" and
        // the first "a" becomes "bbbbb", the start is now 8, and the middle "a", now at 6, is
        // still asked about.
        startIndex += static_cast<int64_t>(to.size()) - static_cast<int64_t>(m.len);
      }
    } else if (!id || *id != "skip") {
      sel = false;
      // Cancel and Esc keep the replacements made so far and show no count.
      return;
    }
    auto [nextRow, nextIndex, more] = search(false);
    if (!more) break;
    if (nextRow < row || (nextRow == row && nextIndex <= index)) wrapped = true;
    bool beforeStart = nextRow < startRow ||
                       (nextRow == startRow && static_cast<int64_t>(nextIndex) < startIndex);
    if (wrapped && !beforeStart) break;
    row = nextRow;
    index = nextIndex;
  }
  sel = false;
  changed(*this, count);
}

int64_t Editor::changeAll() {
  std::u32string what = utf32Of(find.what), to = utf32Of(find.to);
  if (what.empty()) return 0;
  int64_t count = 0;
  if (find.regex) {
    auto re = findRegex();
    if (!re) return 0;
    for (int64_t row = 0; row <= lastLine(); ++row) {
      LineView l = line(row);
      LineMatcher mt(*re, l, find.wholeWord);
      // As a global replace does: an empty match counts, except right
      // where the previous match ended.
      std::u32string out;
      // No match has ended yet, so the first one may be empty.
      size_t pos = 0, lastEnd = std::string::npos;
      bool any = false;
      // The end of the line is a valid place for an empty match. Replacing "x*" with "-" in "abc"
      // gives "-a-b-c-", four changes.
      while (pos <= l.size()) {
        auto m = mt.first(pos, l.size() + 1, true, lastEnd);
        if (!m) break;
        out += l.sub(pos, m->start).str();
        out += mt.replacement(find.to);
        ++count;
        any = true;
        lastEnd = m->start + m->len;
        pos = lastEnd;
        if (m->len == 0) {
          // An empty match uses up no text, so one character is copied and stepped over to move
          // on.
          if (pos < l.size()) out += l[pos];
          ++pos;
        }
      }
      if (!any) continue;
      if (pos < l.size()) out += l.sub(pos).str();
      setLine(row, makeLine(out, tabStop));
    }
    if (count > 0) {
      sel = false;
      // The text under the cursor may have changed or become shorter, so its old column is not
      // used as it is.
      cx = want = snap(cy, cx);
    }
    return count;
  }
  for (int64_t row = 0; row <= lastLine(); ++row) {
    LineView l = line(row);
    size_t i = 0;
    while (i < l.size() && !matchAt(l, i, what)) ++i;
    // A line without a match is left untouched rather than built anew.
    if (i == l.size()) continue;
    std::u32string out = l.sub(0, i).str();
    while (i < l.size()) {
      if (matchAt(l, i, what)) {
        out += to;
        // The position moves in the old line while the output grows apart from it, so inserted
        // text is never matched. Matches don't overlap: "aaa" holds "aa" once, with one "a" left
        // over.
        i += what.size();
        ++count;
      } else {
        out += l[i++];
      }
    }
    setLine(row, makeLine(out, tabStop));
  }
  if (count > 0) {
    sel = false;
    cx = want = snap(cy, cx);
  }
  return count;
}

void Editor::gotoDialog() {
  Dialog d;
  d.title = "Go To Line";
  d.w = 40;
  d.h = 9;
  d.addLabel(1, 1, "&Line number:");
  d.addField("line", 16, 1, 10, 9, std::to_string(cy + 1));
  addButtons(d, {"OK", "Cancel", "&Help"});
  for (;;) {
    if (auto id = runDialogWithHelp(d); !id || *id != "ok") return;
    int64_t n = decimal(trimmed(d.find("line")->textUtf8()));
    // Rows count from 0 but the user sees them from 1, hence lastLine() + 1 as the upper limit.
    if (n < 1 || n > lastLine() + 1) {
      msgBox("", {"Line number must be from 1 to " + std::to_string(lastLine() + 1)}, kOkHelp);
      continue;
    }
    move(0, n - 1, false);
    want = 0;
    return;
  }
}

}  // namespace velmo
