// What searching shows: the match of a pattern while it is typed
// ("incsearch"), every match of the last search ("hlsearch", until ":noh"),
// and whether a pattern heeds case ("smartcase").
#include <utf8proc.h>

#include <algorithm>

#include "Brask/editor.h"
#include "Brask/exsyntax.h"
#include "Brask/utf8.h"

namespace brask {

namespace scr = harbex::screen;

// The typed match wins: its cells return at once without the underline and bold of other matches,
// while a selected cell can carry those too. Only the index is compared with found, so
// marksForLine must have filled it for this same line first.
scr::Attr TextMarks::at(std::int64_t line, std::int64_t index, std::int64_t cell) const {
  scr::Attr a = 0;
  if (sel && sel->covers(line, index, cell)) a |= scr::AttrReverse;
  Pos here{line, index};
  if (typed && here >= typed->first && here < typed->second) return a | scr::AttrReverse;
  // Only the last match starting at or before index can hold it, which needs found sorted by
  // start. With matches 0-2 and 3-5, index 2 is tested against the first, whose end is exclusive,
  // and stays unmarked.
  auto after = std::upper_bound(found.begin(), found.end(), index,
                                [](std::int64_t i, const Pattern::Match& m) { return i < m.start; });
  if (after != found.begin() && index < std::prev(after)->end) a |= scr::AttrUnderline | scr::AttrBold;
  return a;
}

bool Editor::ignoresCase(std::string_view pattern, bool ignoreCase) const {
  if (!ignoreCase || !opt_.smartCase) return ignoreCase;
  std::u32string p = fromUtf8(pattern);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == U'\\') {
      ++i;  // an escape ("\S") is no capital of the text
      continue;
    }
    if (utf8proc_category(static_cast<utf8proc_int32_t>(p[i])) == UTF8PROC_CATEGORY_LU) return false;
  }
  return true;
}

// Each call starts over from origin, not from the previous match, so a pattern that is empty,
// invalid or not found leaves the cursor there.
void Editor::showTypedMatch(const std::string& text, bool backwards, Pos origin) {
  typedMatch_.reset();
  cur_ = origin;
  std::string_view rest = text;
  char delim = backwards ? '?' : '/';
  std::string pat = splitDelim(rest, std::string_view(&delim, 1));
  if (pat.empty()) return;
  auto p = compilePattern(pat, opt_.ignoreCase);
  if (!p) return;
  auto f = backwards ? p->searchBack(text_, origin.line, origin.col, &stop_)
                     : p->searchFwd(text_, origin.line, origin.col, &stop_);
  interrupted_ = false;
  if (!f) return;
  std::int64_t end = f->col + 1;
  // The search result is used only for its start, so the end is looked up among the line's
  // matches; an empty match is widened to one character.
  for (const auto& m : p->matchesIn(lineAt(f->line)))
    if (m.start == f->col) end = std::max(m.end, f->col + 1);
  typedMatch_ = std::pair{Pos{f->line, f->col}, Pos{f->line, end}};
  cur_ = Pos{f->line, f->col};
}

TextMarks Editor::textMarks() {
  TextMarks m;
  m.sel = selection();
  m.typed = typedMatch_;
  if (opt_.hlSearch && !noHighlight_ && !lastSearch_.empty())
    if (auto p = compilePattern(lastSearch_, opt_.ignoreCase)) m.pattern = *p;
  return m;
}

void Editor::marksForLine(TextMarks& m, std::int64_t line) const {
  m.found = m.pattern ? m.pattern->matchesIn(lineAt(line)) : std::vector<Pattern::Match>{};
}

harbex::Status Editor::exNoHighlight(ExCall&) {
  // Only the marks go; lastSearch_ is kept.
  noHighlight_ = true;
  return {};
}

void Editor::setHistoryStore(HistoryStore* store) {
  historyStore_ = store;
  if (!store) return;
  for (char kind : {':', '/'}) {
    auto lines = store->load(kind);
    if (!lines) continue;
    PromptHistory& h = kind == ':' ? cmdHistory_ : searchHistory_;
    for (const std::string& l : *lines) h.add(l);
  }
}

void Editor::remember(char kind, const std::string& line) {
  if (line.empty()) return;
  (kind == ':' ? cmdHistory_ : searchHistory_).add(line);
  // A failed append is ignored, as the line is already in the history in memory.
  if (historyStore_) (void)historyStore_->append(kind, line);
}

}  // namespace brask
