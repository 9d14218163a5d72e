// Motions over text: paragraphs ({ }), sentences (( )), and the search for
// the whole word under the cursor (* #).
#include <algorithm>

#include "Brask/editor.h"
#include "Brask/utf8.h"
#include "Harbex/term/width.h"

namespace brask {

namespace {

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// A line of only spaces and tabs counts as blank, and so does an empty one, since the loop then
// finds nothing to object to. Sentences rest on this test, while { and } below go by length alone,
// so a line of spaces parts sentences but does not stop a { or }.
bool Editor::blankLine(std::int64_t i) const {
  const Line& l = lineAt(i);
  for (size_t j = 0; j < l.size(); ++j)
    if (!isBlank(l[j])) return false;
  return true;
}

std::optional<Motion> Editor::moreMotion(Code k, std::int64_t count, Code op) {
  std::int64_t n = std::max<std::int64_t>(count, 1);
  std::int64_t N = lineCount();
  Motion m;
  m.pos = cur_;
  m.jump = true;
  // An operator's range stops short of its end position, so with one the end lies past the last
  // character.
  Pos end{N - 1, op ? lineLen(N - 1) : lastCol(N - 1)};
  switch (k) {
    case '}': {
      std::int64_t i = cur_.line;
      for (std::int64_t r = 0; r < n && i < N; ++r) {
        while (i < N && lineLen(i) == 0) ++i;
        while (i < N && lineLen(i) != 0) ++i;
      }
      if (i >= N) {
        if (cur_ == end) return std::nullopt;
        m.pos = end;
      } else {
        m.pos = Pos{i, 0};
      }
      return m;
    }
    case '{': {
      std::int64_t i = cur_.line;
      for (std::int64_t r = 0; r < n && i > 0; ++r) {
        while (i > 0 && lineLen(i) == 0) --i;
        while (i > 0 && lineLen(i) != 0) --i;
      }
      if (cur_ == Pos{0, 0}) return std::nullopt;
      m.pos = Pos{i, 0};
      return m;
    }
    case ')':
    case '(': {
      bool forward = k == ')';
      Pos p = cur_;
      for (std::int64_t r = 0; r < n; ++r) {
        // Running out of stops before the count is used up goes to the edge of the text; the
        // motion fails only if that is where the cursor already was.
        auto next = sentenceStop(p, forward);
        if (!next) {
          p = forward ? end : Pos{0, 0};
          break;
        }
        p = *next;
      }
      if (p == cur_) return std::nullopt;
      m.pos = p;
      return m;
    }
    case '*':
    case '#': return wordSearch(k == '#', n, m);
    default: return std::nullopt;
  }
}

// Looks through a window of lines near the position and doubles its reach, from 64 lines, until a
// stop turns up or the window meets the edge of the text.
std::optional<Pos> Editor::sentenceStop(Pos from, bool forward) const {
  std::int64_t N = lineCount();
  // The stops of whole paragraphs within the lines: every sentence start
  // and the first of each run of blank lines.
  auto collect = [&](std::int64_t first, std::int64_t last) {
    std::vector<Pos> stops;
    for (std::int64_t i = first; i <= last;) {
      if (blankLine(i)) {
        if (i == 0 || !blankLine(i - 1)) stops.push_back(Pos{i, 0});
        ++i;
        continue;
      }
      std::int64_t j = i;
      while (j < last && !blankLine(j + 1)) ++j;
      std::u32string chars;
      std::vector<Pos> at;
      flatParagraph(i, j, chars, at);
      for (std::int64_t s : sentenceStartsIn(chars))
        stops.push_back(s < static_cast<std::int64_t>(at.size()) ? at[static_cast<size_t>(s)]
                                                                 : Pos{j, lineLen(j)});
      i = j + 1;
    }
    return stops;
  };
  for (std::int64_t span = 64;; span *= 2) {
    std::int64_t first = forward ? from.line : std::max<std::int64_t>(0, from.line - span);
    std::int64_t last = forward ? std::min(N - 1, from.line + span) : from.line;
    while (first > 0 && !blankLine(first - 1) && !blankLine(first)) --first;
    while (last < N - 1 && !blankLine(last + 1) && !blankLine(last)) ++last;
    // The edges have been moved out to blank lines by now. A paragraph cut in the middle would
    // yield a false sentence start at the cut. The stops come in text order, which both searches
    // below rely on.
    std::vector<Pos> stops = collect(first, last);
    if (forward) {
      for (const Pos& s : stops)
        if (s > from) return s;
      if (last >= N - 1) return std::nullopt;
    } else {
      for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (*it < from) return *it;
      if (first == 0) return std::nullopt;
    }
  }
}

std::optional<Motion> Editor::wordSearch(bool backwards, std::int64_t count, Motion m) {
  const Line& l = lineAt(cur_.line);
  auto len = static_cast<std::int64_t>(l.size());
  auto word = [&](std::int64_t i) { return harbex::term::isWordChar(l[static_cast<size_t>(i)]); };
  std::int64_t start = cur_.col;
  while (start < len && !word(start)) ++start;
  // The scan goes right on this line only: from column 1 of "a  " there is no word, even though
  // one lies to the left.
  if (start >= len) {
    setMessage("E348: No string under cursor", true);
    return std::nullopt;
  }
  while (start > 0 && word(start - 1)) --start;
  std::int64_t stop = start;
  while (stop < len && word(stop)) ++stop;
  // "smartcase" is not for a word taken from the text: "\c" keeps the
  // case ignored when "ignorecase" says so.
  std::string pattern = opt_.ignoreCase ? "\\c\\<" : "\\<";
  appendUtf8(pattern, l.text(static_cast<size_t>(start), static_cast<size_t>(stop - start)));
  pattern += "\\>";
  lastSearch_ = pattern;
  lastBack_ = backwards;
  lastOffset_ = SearchOffset{};
  lastLanded_.reset();
  // From the word's start, so that the word itself is not found again.
  Pos here = cur_;
  cur_ = Pos{cur_.line, start};
  auto found = searchWithOffset(backwards, count, m);
  // The caller moves the cursor by the returned motion, so it is put back whether or not a match
  // was found.
  cur_ = here;
  return found;
}

}  // namespace brask
