// Text objects: after an operator or in visual mode, "i" (inner) or "a"
// (around) and an object key give a range around the cursor: a word or
// WORD, a sentence, a paragraph, a bracketed block or a quoted string.
#include <algorithm>

#include "Brask/editor.h"

namespace brask {

namespace {

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// The end of a character range is exclusive, but a linewise range names the last line it takes. An
// absent count arrives as 0 and means 1.
std::optional<TextRange> Editor::textObject(Code kind, Code object, std::int64_t count) const {
  bool around = kind == 'a';
  std::int64_t n = std::max<std::int64_t>(count, 1);
  switch (object) {
    case 'w': return wordObject(around, false, n);
    case 'W': return wordObject(around, true, n);
    case 's': return sentenceObject(around);
    case 'p': return paragraphObject(around, n);
    case '(': case ')': case 'b': return bracketObject(around, U'(', U')', n);
    case '{': case '}': case 'B': return bracketObject(around, U'{', U'}', n);
    case '[': case ']': return bracketObject(around, U'[', U']', n);
    case '<': case '>': return bracketObject(around, U'<', U'>', n);
    case '"': case '\'': case '`': return quoteObject(around, static_cast<char32_t>(object));
    default: return std::nullopt;
  }
}

// Works on runs of characters of one class within the cursor's line. Class 0 is blanks, and an
// empty line has no word.
std::optional<TextRange> Editor::wordObject(bool around, bool big, std::int64_t count) const {
  std::int64_t line = cur_.line, len = lineLen(line);
  if (len == 0) return std::nullopt;
  auto cls = [&](std::int64_t i) { return wordClass(Pos{line, i}, big); };
  // After "$" in visual mode the cursor can stand past the last character, where there is no class
  // to read.
  std::int64_t col = std::min(cur_.col, len - 1);
  std::int64_t start = col, end = col + 1;
  int c = cls(col);
  while (start > 0 && cls(start - 1) == c) --start;
  while (end < len && cls(end) == c) ++end;
  auto run = [&](std::int64_t& at) {
    int k = cls(at);
    while (at < len && cls(at) == k) ++at;
  };
  // From a blank, the run that follows is added. From a word, the blanks after it are added or, if
  // there are none, those before: in "one two" with the cursor on "two" the range is " two".
  if (around) {
    if (c == 0) {
      if (end < len) run(end);
    } else {
      std::int64_t e = end;
      while (e < len && cls(e) == 0) ++e;
      if (e > end)
        end = e;
      else
        while (start > 0 && cls(start - 1) == 0) --start;
    }
  }
  // For the inner object a run of blanks counts as one step, so 3iw in "one two three" takes
  // "one", the blank and "two". Around, a step is two runs, a word with its blanks. A count too
  // large ends at the line's end.
  for (std::int64_t k = 1; k < count && end < len; ++k) {
    run(end);
    if (around && end < len) run(end);
  }
  return TextRange{Pos{line, start}, Pos{line, end}, false};
}

// Flattens the cursor's paragraph, picks the last sentence start at or before the cursor, and
// turns the indices back into positions. In "One. Two two. Three." the starts are 0, 5 and 14;
// from column 7 the inner range is 5 to 13 and the outer one 5 to 14.
std::optional<TextRange> Editor::sentenceObject(bool around) const {
  if (blankLine(cur_.line)) return std::nullopt;
  std::int64_t first = cur_.line, last = cur_.line;
  while (first > 0 && !blankLine(first - 1)) --first;
  while (last < lineCount() - 1 && !blankLine(last + 1)) ++last;
  std::u32string chars;
  std::vector<Pos> at;
  flatParagraph(first, last, chars, at);
  auto n = static_cast<std::int64_t>(chars.size());
  std::int64_t here = 0;
  while (here < n && at[static_cast<size_t>(here)] < cur_) ++here;
  std::vector<std::int64_t> starts = sentenceStartsIn(chars);
  size_t s = 0;
  while (s + 1 < starts.size() && starts[s + 1] <= here) ++s;
  std::int64_t from = starts[s];
  std::int64_t next = s + 1 < starts.size() ? starts[s + 1] : n;
  std::int64_t to = next;
  while (to > from && isBlank(chars[static_cast<size_t>(to - 1)])) --to;
  // The last sentence has no blanks after it, so those before it are taken, and no stray blank is
  // left at the end.
  if (around) {
    if (next > to) {
      to = next;
    } else {
      while (from > 0 && isBlank(chars[static_cast<size_t>(from - 1)])) --from;
    }
  }
  // The index one past the flat text has no entry in "at"; it stands for the end of the last line.
  auto posOf = [&](std::int64_t k) { return k >= n ? Pos{last, lineLen(last)} : at[static_cast<size_t>(k)]; };
  return TextRange{posOf(from), posOf(to), false};
}

// Both outputs grow in step, so at[k] is where chars[k] came from, and callers pass them in empty.
// The blank for a line end maps to the column after that line's last character; the last line gets
// none.
void Editor::flatParagraph(std::int64_t first, std::int64_t last, std::u32string& chars,
                           std::vector<Pos>& at) const {
  // One run of characters, a line end counting as a blank.
  for (std::int64_t i = first; i <= last; ++i) {
    const Line& l = lineAt(i);
    for (size_t j = 0; j < l.size(); ++j) {
      chars += l[j];
      at.push_back(Pos{i, static_cast<std::int64_t>(j)});
    }
    if (i < last) {
      chars += U' ';
      at.push_back(Pos{i, lineLen(i)});
    }
  }
}

std::vector<std::int64_t> Editor::sentenceStartsIn(std::u32string_view chars) {
  // A sentence ends at ".", "!" or "?", closing brackets and quotes after
  // it, and then a blank or the end of the paragraph.
  auto n = static_cast<std::int64_t>(chars.size());
  auto blank = [&](std::int64_t k) { return isBlank(chars[static_cast<size_t>(k)]); };
  std::vector<std::int64_t> starts;
  std::int64_t i = 0;
  while (i < n && blank(i)) ++i;
  // This start is stored even if the text is empty or all blank, so the result is never empty and
  // callers may read its first element.
  starts.push_back(i);
  for (; i < n; ++i) {
    char32_t c = chars[static_cast<size_t>(i)];
    if (c != U'.' && c != U'!' && c != U'?') continue;
    std::int64_t j = i + 1;
    constexpr std::u32string_view closers = U")]\"'";
    while (j < n && closers.find(chars[static_cast<size_t>(j)]) != std::u32string_view::npos) ++j;
    // No blank after the stop means no sentence end, as in "e.g.x". In "A (b.) c" the closing
    // bracket at 5 is passed over, the blank at 6 confirms the end, and 7 is a start.
    if (j < n && !blank(j)) continue;
    while (j < n && blank(j)) ++j;
    if (j < n) starts.push_back(j);
    // One less, because the loop's own step then lands on the first character of the new sentence.
    i = j - 1;
  }
  return starts;
}

// Blank and non-blank runs of lines take turns, and each counts as one: 3ip on a||b||c takes "a",
// the empty line and "b".
std::optional<TextRange> Editor::paragraphObject(bool around, std::int64_t count) const {
  std::int64_t last = lineCount() - 1;
  std::int64_t a = cur_.line, e = cur_.line;
  bool b = blankLine(a);
  while (a > 0 && blankLine(a - 1) == b) --a;
  // Reads the line after "e", so it may be called only while e < last.
  auto extend = [&] {
    bool k = blankLine(e + 1);
    ++e;
    while (e < last && blankLine(e + 1) == k) ++e;
  };
  while (e < last && blankLine(e + 1) == b) ++e;
  for (std::int64_t k = 1; k < count && e < last; ++k) extend();
  if (around) {
    if (e < last) {
      extend();
    } else if (a > 0) {
      bool k = blankLine(a - 1);
      --a;
      while (a > 0 && blankLine(a - 1) == k) --a;
    }
  }
  return TextRange{Pos{a, 0}, Pos{e, 0}, true};
}

std::optional<TextRange> Editor::bracketObject(bool around, char32_t open, char32_t close,
                                               std::int64_t count) const {
  auto charAt = [&](Pos p) -> char32_t {
    const Line& l = lineAt(p.line);
    return p.col < static_cast<std::int64_t>(l.size()) ? l[static_cast<size_t>(p.col)] : 0;
  };
  // These two steps also stop at the column after a line's last character, where charAt gives 0.
  // That matches no bracket, so a search crosses line ends without special care.
  auto back = [&](Pos& p) {
    if (p.col > 0) {
      --p.col;
    } else if (p.line > 0) {
      --p.line;
      p.col = lineLen(p.line);
    } else {
      return false;
    }
    return true;
  };
  auto forward = [&](Pos& p) {
    if (p.col < lineLen(p.line)) {
      ++p.col;
    } else if (p.line < lineCount() - 1) {
      ++p.line;
      p.col = 0;
    } else {
      return false;
    }
    return true;
  };
  Pos p = cur_;
  std::int64_t need = count;
  std::optional<Pos> opened;
  char32_t here = charAt(p);
  if (here == open) {
    if (--need == 0) opened = p;
  } else if (here == close) {
    // On a closing bracket: its own pair is the innermost.
    if (!back(p)) return std::nullopt;
    if (charAt(p) == open && --need == 0) opened = p;
  }
  std::int64_t depth = 0;
  // A closing bracket met on the way back begins a nested pair, and its opening one only lowers
  // the depth. From the "b" in "f(a, (b), c)" with a count of 2, the brackets at columns 5 and 1
  // each lower "need", and the one at 1 is chosen.
  while (!opened && back(p)) {
    char32_t c = charAt(p);
    if (c == close) {
      ++depth;
    } else if (c == open) {
      if (depth == 0) {
        if (--need == 0) opened = p;
      } else {
        --depth;
      }
    }
  }
  if (!opened) return std::nullopt;
  Pos q = *opened;
  depth = 0;
  std::optional<Pos> closed;
  while (forward(q)) {
    char32_t c = charAt(q);
    if (c == open) {
      ++depth;
    } else if (c == close) {
      if (depth == 0) {
        closed = q;
        break;
      }
      --depth;
    }
  }
  if (!closed) return std::nullopt;
  if (around) return TextRange{*opened, Pos{closed->line, closed->col + 1}, false};
  Pos start{opened->line, opened->col + 1};
  // An opening bracket that ends its line leaves only the line break after it, so the inside
  // begins on the next line.
  if (start.col >= lineLen(start.line) && start.line < closed->line) start = Pos{start.line + 1, 0};
  // Brackets on lines of their own: the lines between, whole.
  bool closeAlone = true;
  for (std::int64_t c = 0; c < closed->col; ++c)
    if (!isBlank(lineAt(closed->line)[static_cast<size_t>(c)])) closeAlone = false;
  if (start.col == 0 && start.line < closed->line && closeAlone && start.line > opened->line)
    return TextRange{Pos{start.line, 0}, Pos{closed->line - 1, 0}, true};
  // For "()" both ends are equal. This is still a range and not a failure, so that a change can
  // insert there.
  return TextRange{start, *closed, false};
}

std::optional<TextRange> Editor::quoteObject(bool around, char32_t quote) const {
  const Line& l = lineAt(cur_.line);
  std::vector<std::int64_t> quotes;
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] == quote && (i == 0 || l[i - 1] != U'\\')) quotes.push_back(static_cast<std::int64_t>(i));
  std::int64_t col = cur_.col, q0 = -1, q1 = -1;
  // Quotes pair up from the start of the line, and an odd last one is ignored. The first pair that
  // closes at or after the cursor wins, so a cursor before it, or between two pairs, gets the next
  // string.
  for (size_t i = 0; i + 1 < quotes.size(); i += 2) {
    if (quotes[i + 1] >= col) {
      q0 = quotes[i];
      q1 = quotes[i + 1];
      break;
    }
  }
  if (q0 < 0) return std::nullopt;
  if (!around) return TextRange{Pos{cur_.line, q0 + 1}, Pos{cur_.line, q1}, false};
  auto len = static_cast<std::int64_t>(l.size());
  std::int64_t start = q0, end = q1 + 1;
  while (end < len && isBlank(l[static_cast<size_t>(end)])) ++end;
  if (end == q1 + 1)
    while (start > 0 && isBlank(l[static_cast<size_t>(start - 1)])) --start;
  return TextRange{Pos{cur_.line, start}, Pos{cur_.line, end}, false};
}

}  // namespace brask
