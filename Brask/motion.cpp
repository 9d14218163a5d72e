// Motions: the keys that move the cursor and give an operator its range,
// and the mouse.

#include <algorithm>
#include <charconv>
#include <tuple>

#include "Brask/editor.h"
#include "Brask/exsyntax.h"
#include "Harbex/term/width.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

using harbex::term::isWordChar;

// The result of one step through the buffer.
struct Step {
  // False when the buffer has no further position; the position passed in is then left unchanged.
  bool ok = true;
  bool atEnd = false;    // reached the past-end position of a line
  bool crossed = false;  // went on to another line
};

// Gives 0 for a character that is no bracket, so matchBracket uses it both as the test for a
// bracket and as the lookup of its partner.
char32_t bracketPartner(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    default: return 0;
  }
}

}  // namespace

// Has to agree with motion(): a key listed here without a case there, such as "{", "(" or "*",
// goes on to moreMotion. For keys like "g", "f" or "'" only the first key is judged; motion()
// reads the second itself.
bool Editor::isMotion(Code k) {
  switch (k) {
    case 'h': case scr::kCodeBackspace: case scr::kCodeLeft: case ctrlCode('h'):
    case 'l': case ' ': case scr::kCodeRight:
    case '0': case scr::kCodeHome: case '^': case '$': case scr::kCodeEnd: case '|':
    case 'j': case scr::kCodeDown: case ctrlCode('j'): case ctrlCode('n'):
    case 'k': case scr::kCodeUp: case ctrlCode('p'):
    case '+': case scr::kCodeEnter: case '-': case '_':
    case 'G': case 'g': case '%': case 'H': case 'L': case 'M':
    case 'w': case 'W': case 'b': case 'B': case 'e': case 'E':
    case 'f': case 't': case 'F': case 'T': case ';': case ',':
    case '/': case '?': case 'n': case 'N': case '\'': case '`':
    case '{': case '}': case '(': case ')': case '*': case '#':
      return true;
    default: return false;
  }
}

// Classes are 0 for blanks and the past-end position, 1 for other characters, 2 for word
// characters. With big set every non-blank is 1, so punctuation does not split a word. As past-end
// is 0, a word never runs on from one line into the next.
int Editor::wordClass(Pos p, bool big) const {
  const Line& l = lineAt(p.line);
  if (p.col >= static_cast<std::int64_t>(l.size())) return 0;
  // A mark that joins a character is of its class (a few are looked back
  // over).
  auto at = static_cast<size_t>(p.col);
  // The comparison with 0x300 spares plain text the lookup in joinsBase, and the limit of 8 keeps
  // a long run of marks from being walked back in full.
  for (int k = 0; k < 8 && at > 0 && l[at] >= 0x300 && harbex::term::joinsBase(l[at]); ++k) --at;
  char32_t c = l[at];
  if (c == U' ' || c == U'\t') return 0;
  if (big) return 1;
  return isWordChar(c) ? 2 : 1;
}

namespace {

// Steps through a buffer position by position, past-end positions included.
struct Walker {
  // A reference, not a copy: a Walker is only good while the tree it was made from stays in place,
  // which holds within the const methods that make one.
  const LineTree& text;
  std::int64_t lines;
  std::int64_t len(std::int64_t i) const { return static_cast<std::int64_t>(text.line(static_cast<size_t>(i)).size()); }

  // A line of three characters has four positions, 0 to 3, and atEnd is set on arriving at 3. An
  // empty line has only position 0; stepping onto it sets crossed but not atEnd, which is why
  // callers check both.
  Step forward(Pos& p) const {
    Step s;
    if (p.col < len(p.line)) {
      ++p.col;
      s.atEnd = p.col == len(p.line);
    } else if (p.line < lines - 1) {
      ++p.line;
      p.col = 0;
      s.crossed = true;
    } else {
      s.ok = false;
    }
    return s;
  }
  // The mirror of forward: from column 0 it goes to the past-end position of the line above, not
  // to its last character. False leaves p as it was, at the start of the buffer.
  bool back(Pos& p) const {
    if (p.col > 0) {
      --p.col;
    } else if (p.line > 0) {
      --p.line;
      p.col = len(p.line);
    } else {
      return false;
    }
    return true;
  }
  // An empty line's only position has class 0 like a blank; the word motions need this test to
  // stop there instead of skipping it.
  bool emptyLineStart(Pos p) const { return p.col == 0 && len(p.line) == 0; }
};

}  // namespace

// Goes to the start of the count-th next word. With an operator waiting, the last round stops at
// the line's end, so that "dw" on a line's last word does not pull in the line break. ok turns
// false when a round begins with nothing left to move to; the returned position is still usable as
// the end of an operator's range.
std::optional<Pos> Editor::fwdWord(Pos p, std::int64_t count, bool big, bool opWaiting,
                                   bool& ok) const {
  Walker w{text_, lineCount()};
  ok = true;
  for (std::int64_t r = 1; r <= count; ++r) {
    // Only the last round stops there; earlier ones must cross lines to reach the words they
    // count.
    bool stopAtLineEnd = opWaiting && r == count;
    int c = wordClass(p, big);
    Step s = w.forward(p);
    // On the last character of the buffer the step lands past the end. In "one" from column 2 this
    // gives column 3 and ok false: a plain "w" fails, while "dw" still has a range covering the
    // "e".
    if (!s.ok || (s.atEnd && p.line == lineCount() - 1)) {
      ok = false;
      return p;
    }
    if ((s.atEnd || s.crossed) && stopAtLineEnd) return p;
    // Leaves the rest of the current run; from a blank there is no run to leave, and the loop
    // below does all the work.
    if (c != 0) {
      while (wordClass(p, big) == c) {
        s = w.forward(p);
        if (!s.ok) return p;
        if ((s.atEnd || s.crossed) && stopAtLineEnd) return p;
      }
    }
    while (wordClass(p, big) == 0 && !w.emptyLineStart(p)) {
      s = w.forward(p);
      // Running out of buffer here keeps ok true: "w" from the start of a final "three" ends at
      // column 5, which motion() pulls back to 4.
      if (!s.ok) return p;
      if ((s.atEnd || s.crossed) && stopAtLineEnd) return p;
    }
  }
  return p;
}

// Fails only if a round starts at the very beginning of the buffer. In "one two" from column 4 it
// steps back over the blank to column 2, then down the run to column 0.
std::optional<Pos> Editor::bckWord(Pos p, std::int64_t count, bool big) const {
  Walker w{text_, lineCount()};
  for (std::int64_t r = 1; r <= count; ++r) {
    if (!w.back(p)) return std::nullopt;
    // Blanks before the word (an empty line counts as a word).
    while (wordClass(p, big) == 0 && !w.emptyLineStart(p))
      if (!w.back(p)) return p;
    int c = wordClass(p, big);
    // Class 0 here means an empty line, which is itself the word this round was looking for.
    if (c == 0) continue;
    for (;;) {
      // Probes with a copy, so that p stays on the word's first character when the step before it
      // leaves the run.
      Pos q = p;
      if (!w.back(q) || wordClass(q, big) != c) break;
      p = q;
    }
  }
  return p;
}

// Finds the last character of the count-th word end. Each round walks one position beyond the run
// and steps back at the end. forChange lets the first round stay in a word whose last character
// the cursor is already on: "cw" on the "a" of "a b" changes just the "a", where "e" would go on
// to "b".
std::optional<Pos> Editor::endWord(Pos p, std::int64_t count, bool big, bool forChange) const {
  Walker w{text_, lineCount()};
  for (std::int64_t r = 1; r <= count; ++r) {
    int c = wordClass(p, big);
    if (!w.forward(p).ok) return std::nullopt;
    // False only when the buffer ends inside the run. A word closing the last line still succeeds,
    // since the past-end position after it has class 0.
    auto skipRun = [&](int cls) {
      while (wordClass(p, big) == cls)
        if (!w.forward(p).ok) return false;
      return true;
    };
    if (c != 0 && wordClass(p, big) == c) {
      if (!skipRun(c)) return std::nullopt;
    } else if (!(r == 1 && forChange && c != 0)) {
      // Empty lines have class 0 too, so unlike "w" and "b" this passes over them.
      if (!skipRun(0)) return std::nullopt;
      if (!skipRun(wordClass(p, big))) return std::nullopt;
    }
    w.back(p);
  }
  return p;
}

// Takes the first bracket at or after the cursor on its line and searches from there, over line
// ends, for the partner at the same depth. In "a(b(c)d)" from column 0 it starts at 1, raises
// depth at 3, lowers it at 5 and returns 7.
std::optional<Pos> Editor::matchBracket() const {
  const Line& l = lineAt(cur_.line);
  size_t c = static_cast<size_t>(cur_.col);
  while (c < l.size() && !bracketPartner(l[c])) ++c;
  if (c >= l.size()) return std::nullopt;
  // For a closing bracket the roles swap: open is then ")" and close "(", so one loop counts
  // nesting in both directions.
  char32_t open = l[c], close = bracketPartner(open);
  bool forward = open == U'(' || open == U'[' || open == U'{';
  Walker w{text_, lineCount()};
  Pos p{cur_.line, static_cast<std::int64_t>(c)};
  int depth = 0;
  for (;;) {
    if (forward ? !w.forward(p).ok : !w.back(p)) return std::nullopt;
    const Line& here = lineAt(p.line);
    // Past-end positions hold no character to index.
    if (p.col >= static_cast<std::int64_t>(here.size())) continue;
    char32_t ch = here[static_cast<size_t>(p.col)];
    if (ch == open) {
      ++depth;
    } else if (ch == close) {
      if (depth == 0) return p;
      --depth;
    }
  }
}

// Stays on the cursor's line. It fails if there are fewer than count matches, never settling for
// the last one found.
std::optional<std::int64_t> Editor::find(char32_t kind, char32_t c, std::int64_t count,
                                         bool again) const {
  const Line& l = lineAt(cur_.line);
  std::int64_t len = static_cast<std::int64_t>(l.size());
  std::int64_t dir = (kind == U'f' || kind == U't') ? 1 : -1;
  std::int64_t col = cur_.col;
  // After "t" the cursor already stands right before a match, and a plain repeat would find that
  // one again. In "a,b,c" from column 0, ";" after "t," starts from column 1, finds the comma at 3
  // and returns 2. With a larger count the adjacent match simply counts as the first.
  if (again && count == 1 && (kind == U't' || kind == U'T')) {
    std::int64_t next = col + dir;
    if (next >= 0 && next < len && l[static_cast<size_t>(next)] == c) col = next;
  }
  for (std::int64_t found = 0;;) {
    col += dir;
    if (col < 0 || col >= len) return std::nullopt;
    if (l[static_cast<size_t>(col)] == c && ++found == count) {
      if (kind == U't') return col - 1;
      if (kind == U'T') return col + 1;
      return col;
    }
  }
}

// Works out where a key leads without moving the cursor; moveTo does that. A count of 0 means none
// was typed, which "G", "gg" and "%" tell apart from 1, and op is 0 when no operator waits. No
// value means the motion failed. Some keys read further keys or record state for later repeats.
std::optional<Motion> Editor::motion(Code k, std::int64_t count, Code op) {
  std::int64_t n = std::max<std::int64_t>(count, 1);
  std::int64_t N = lineCount(), L = cur_.line;
  Motion m;
  m.pos = cur_;
  // Both helpers change m and return a copy of it, so flags such as m.jump have to be set before
  // the call.
  auto lineTo = [&](std::int64_t line) {
    m.linewise = true;
    m.pos = Pos{line, firstNonBlank(line)};
    return m;
  };
  // Leaves the column alone, because keepWant makes moveTo choose it from the wanted column.
  auto vertical = [&](std::int64_t line) {
    m.linewise = m.keepWant = true;
    m.pos.line = line;
    return m;
  };
  switch (k) {
    case 'h':
    case scr::kCodeBackspace:
    case scr::kCodeLeft:
    case ctrlCode('h'):
      if (cur_.col == 0) return std::nullopt;
      m.pos.col = stepClusters(L, cur_.col, -n, 0);
      return m;
    case 'l':
    case ' ':
    case scr::kCodeRight: {
      // With an operator the end may be the past-end position; otherwise "dl" on the last
      // character would have no range to delete.
      std::int64_t limit = op ? lineLen(L) : lastCol(L);
      if (cur_.col >= limit) return std::nullopt;
      m.pos.col = stepClusters(L, cur_.col, n, limit);
      return m;
    }
    case '0':
    case scr::kCodeHome: m.pos.col = 0; return m;
    case '^': m.pos.col = firstNonBlank(L); return m;
    case '$':
    case scr::kCodeEnd:
      m.pos.line = std::min(N - 1, L + n - 1);
      m.pos.col = lastCol(m.pos.line);
      m.inclusive = m.wantEnd = true;
      return m;
    case '|': m.pos.col = colAtScreen(L, n - 1); return m;
    case 'j':
    case scr::kCodeDown:
    case ctrlCode('j'):
    case ctrlCode('n'):
      // Fails only when there is no line to move to at all; a count that is too large goes as far
      // as it can.
      if (L >= N - 1) return std::nullopt;
      return vertical(std::min(N - 1, L + n));
    case 'k':
    case scr::kCodeUp:
    case ctrlCode('p'):
      if (L == 0) return std::nullopt;
      return vertical(std::max<std::int64_t>(0, L - n));
    case '+':
    case scr::kCodeEnter:
      if (L >= N - 1) return std::nullopt;
      return lineTo(std::min(N - 1, L + n));
    case '-':
      if (L == 0) return std::nullopt;
      return lineTo(std::max<std::int64_t>(0, L - n));
    case '_': return lineTo(std::min(N - 1, L + n - 1));
    case 'G':
      m.jump = true;
      return lineTo(count > 0 ? std::min(N, count) - 1 : N - 1);
    case 'g':
      if (key() != 'g') return std::nullopt;
      m.jump = true;
      return lineTo(count > 0 ? std::min(N, count) - 1 : 0);
    case '%':
      m.jump = true;
      // A percentage of the buffer, rounded up: 50% of 7 lines is (350 + 99) / 100 = 4, the fourth
      // line, index 3.
      if (count > 0) return lineTo(std::clamp<std::int64_t>((count * N + 99) / 100, 1, N) - 1);
      if (auto p = matchBracket()) {
        m.pos = *p;
        m.inclusive = true;
        return m;
      }
      return std::nullopt;
    case 'H':
    case 'L':
    case 'M': {
      auto [top, bottom] = visibleLines();
      m.jump = true;
      // The count is kept within the visible lines, so "H" and "L" never scroll past the other
      // edge.
      if (k == 'H') return lineTo(std::min(bottom, top + n - 1));
      if (k == 'L') return lineTo(std::max(top, bottom - n + 1));
      return lineTo((top + bottom) / 2);
    }
    case 'w':
    case 'W': {
      bool big = k == 'W';
      // On a word, "cw" acts like "ce" and leaves the blanks after the word; on a blank it falls
      // through to the ordinary "w".
      if (op == 'c' && wordClass(cur_, big) != 0) {
        auto p = endWord(cur_, n, big, true);
        if (!p) return std::nullopt;
        m.pos = *p;
        m.inclusive = true;
        return m;
      }
      bool ok;
      auto p = fwdWord(cur_, n, big, op != 0, ok);
      if (!op) {
        if (!ok) return std::nullopt;
        // Without an operator the cursor may not rest past the end of a line, except on an empty
        // one.
        if (p->col >= lineLen(p->line) && lineLen(p->line) > 0) p->col = lineLen(p->line) - 1;
      }
      m.pos = *p;
      return m;
    }
    case 'b':
    case 'B': {
      auto p = bckWord(cur_, n, k == 'B');
      if (!p) return std::nullopt;
      m.pos = *p;
      return m;
    }
    case 'e':
    case 'E': {
      auto p = endWord(cur_, n, k == 'E', false);
      if (!p) return std::nullopt;
      m.pos = *p;
      m.inclusive = true;
      return m;
    }
    case 'f':
    case 't':
    case 'F':
    case 'T': {
      auto c = scr::runeOf(key());
      // Esc gives up before anything is stored, so ";" still repeats the earlier find.
      if (!c || *c == 0x1b) return std::nullopt;
      // Stored before the search, so a find that fails here can still be repeated on another line.
      lastFind_ = static_cast<char32_t>(k);
      lastFindChar_ = *c;
      auto col = find(lastFind_, *c, n, false);
      if (!col) return std::nullopt;
      m.pos.col = *col;
      m.inclusive = k == 'f' || k == 't';
      return m;
    }
    case ';':
    case ',': {
      if (!lastFind_) return std::nullopt;
      char32_t kind = lastFind_;
      // Turns round only the local copy. lastFind_ keeps its direction, so a second "," goes the
      // same way as the first.
      if (k == ',') {
        switch (kind) {
          case U'f': kind = U'F'; break;
          case U'F': kind = U'f'; break;
          case U't': kind = U'T'; break;
          default: kind = U't'; break;
        }
      }
      auto col = find(kind, lastFindChar_, n, true);
      if (!col) return std::nullopt;
      m.pos.col = *col;
      m.inclusive = kind == U'f' || kind == U't';
      return m;
    }
    case '/':
    case '?': {
      // With incsearch the view follows the typed pattern, and comes back.
      auto view = std::tuple{cur_, top_, topRow_, left_};
      std::function<void(const std::string&)> typed;
      // origin is copied at this point, so every call while typing gets the same starting position
      // even if the view has moved since.
      if (opt_.incSearch)
        typed = [&, origin = cur_](const std::string& t) { showTypedMatch(t, k == '?', origin); };
      auto text = readLineWith(k == '/' ? "/" : "?", "", typed);
      typedMatch_.reset();
      // Put back before anything else, so that both giving up and the real search start from where
      // the user was.
      std::tie(cur_, top_, topRow_, left_) = view;
      if (!text) return std::nullopt;
      // The pattern ends at the closing delimiter; an offset may follow.
      std::string_view rest = *text;
      char delim = static_cast<char>(k);
      std::string pat = splitDelim(rest, std::string_view(&delim, 1));
      auto offset = parseSearchOffset(rest);
      // Returns before the pattern is stored, so a bad offset leaves the last search as it was.
      if (!offset) {
        setMessage(offset.error().message, true);
        return std::nullopt;
      }
      // An empty pattern, as in "//e", reuses the last one with the new offset.
      if (!pat.empty()) lastSearch_ = pat;
      // "/" alone keeps the last offset; "//" and a pattern give a new one.
      if (!text->empty()) lastOffset_ = *offset;
      lastBack_ = k == '?';
      return searchWithOffset(lastBack_, n, m);
    }
    case 'n':
    case 'N': {
      if (lastSearch_.empty()) {
        setMessage("E35: No previous regular expression", true);
        return std::nullopt;
      }
      // "N" reverses the direction of the last search: after "?" it goes forwards. lastBack_
      // itself stays, so "n" and "N" keep their meaning.
      return searchWithOffset(lastBack_ != (k == 'N'), n, m);
    }
    case '\'':
    case '`': {
      Code which = key();
      Mark mark;
      if (which == '\'' || which == '`') {
        mark = prevMark_;
      } else if (which >= 'a' && which <= 'z') {
        auto it = marks_.find(static_cast<char32_t>(which));
        if (it != marks_.end()) mark = it->second;
      } else {
        // Any other key fails silently; only a mark without a position gives the message.
        return std::nullopt;
      }
      auto p = markPos(mark);
      if (!p) {
        setMessage("E20: Mark not set", true);
        return std::nullopt;
      }
      m.jump = true;
      if (k == '\'') return lineTo(p->line);
      // The line may be shorter than the column the mark holds.
      m.pos = Pos{p->line, std::min(p->col, lastCol(p->line))};
      return m;
    }
    default: return moreMotion(k, count, op);
  }
}

// Reads what follows the closing delimiter: "e+2" is two characters beyond the match's end, "-"
// one line up, "3" three lines down. "b" is another spelling of "s". After a letter a number needs
// its sign, so "e2" is an error, as is anything left over.
harbex::Result<SearchOffset> parseSearchOffset(std::string_view text) {
  SearchOffset o;
  if (text.empty()) return o;
  std::string_view t = text;
  if (t.front() == 'e' || t.front() == 's' || t.front() == 'b') {
    o.kind = t.front() == 'e' ? 'e' : 's';
    t.remove_prefix(1);
  } else {
    o.kind = 'l';
  }
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    bool minus = t.front() == '-';
    t.remove_prefix(1);
    // A sign with no number after it counts as 1.
    std::int64_t v = 1;
    if (!t.empty()) {
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      // The upper limit also keeps the later additions to a line or column far from overflow.
      if (ec != std::errc() || end != t.data() + t.size() || v > 99999999)
        return harbex::makeError("E488: Trailing characters: " + std::string(text));
      t = {};
    }
    o.n = minus ? -v : v;
  } else if (!t.empty() && o.kind == 'l') {
    // A bare number is a line offset downwards.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), o.n);
    if (ec != std::errc() || end != t.data() + t.size() || o.n > 99999999)
      return harbex::makeError("E488: Trailing characters: " + std::string(text));
    t = {};
  }
  if (!t.empty()) return harbex::makeError("E488: Trailing characters: " + std::string(text));
  return o;
}

// A search and the last offset: lines below or above the match (the motion
// is then linewise), or characters from its start or its end (inclusive).
// A repeat from where the last one landed searches on from its match, so an
// offset never finds the same match again.
std::optional<Motion> Editor::searchWithOffset(bool backwards, std::int64_t count, Motion m) {
  Pos from = lastLanded_ && lastLanded_->second == cur_ ? lastLanded_->first : cur_;
  auto p = searchMotion(backwards, count, from);
  if (!p) return std::nullopt;
  Pos at = *p;
  const SearchOffset& o = lastOffset_;
  if (o.kind == 'l') {
    at = Pos{std::clamp<std::int64_t>(p->line + o.n, 0, lineCount() - 1), 0};
    m.linewise = true;
  } else if (o.kind == 'e' || o.kind == 's') {
    std::int64_t base = p->col;
    if (o.kind == 'e') {
      // The search gives only the start, so the line is matched again to learn the end. One
      // character is assumed if no match with text begins there. For a match over columns 3 to 5,
      // mm.end is 6 and base becomes 5.
      std::int64_t end = p->col + 1;
      if (auto pat = compilePattern(lastSearch_, opt_.ignoreCase))
        for (const auto& mm : pat->matchesIn(lineAt(p->line)))
          if (mm.start == p->col && mm.end > mm.start) end = mm.end;
      base = end - 1;
      m.inclusive = true;
    }
    // A character offset never leaves the match's line; it stops at the first or last character.
    at.col = std::clamp<std::int64_t>(base + o.n, 0, lastCol(p->line));
  }
  lastLanded_ = std::make_pair(*p, at);
  m.pos = at;
  m.jump = true;
  return m;
}

// Carries out what motion() worked out. The wanted column is renewed by every motion except those
// with keepWant, so "j" through a short line returns to the old column on the next long one.
void Editor::moveTo(const Motion& m) {
  // Has to come before cur_ changes, as the mark is the place being left.
  if (m.jump) prevMark_ = markHere();
  cur_ = m.pos;
  if (m.keepWant) {
    cur_.col = colForWant(cur_.line);
    return;
  }
  clampCursor();
  wantEnd_ = m.wantEnd;
  want_ = screenCol(cur_.line, cur_.col);
}

// After "$" wantEnd_ holds, and moving up or down follows the end of each line whatever its
// length.
std::int64_t Editor::colForWant(std::int64_t line) const {
  if (wantEnd_ || lineLen(line) == 0) return lastCol(line);
  return colAtScreen(line, want_);
}

void Editor::mouse(const harbex::screen::Event& ev) {
  switch (ev.mouse) {
    case scr::MouseWheelUp:
    case scr::MouseWheelDown: {
      std::int64_t step = ev.mouse == scr::MouseWheelUp ? -3 : 3;
      cur_.line = std::clamp<std::int64_t>(cur_.line + step, 0, lineCount() - 1);
      cur_.col = std::min(cur_.col, lineLen(cur_.line));
      break;
    }
    case scr::MousePress:
      if (auto p = posAtCell(ev.x, ev.y)) {
        cur_ = *p;
        // Settles the cursor and the wanted column before countClick queues keys that act from
        // there.
        moved();
        countClick(ev);
        return;
      }
      click_.count = 0;  // off the text: no word to select
      break;
    // Other mouse events leave the cursor, the wanted column and the click count untouched.
    default: return;
  }
  moved();
}

void Editor::countClick(const scr::Event& ev) {
  // As long apart as a double click may be in the common desktops.
  constexpr auto kGap = std::chrono::milliseconds(500);
  auto now = std::chrono::steady_clock::now();
  // A click continues the series only on the same cell and within the gap, measured from the
  // previous click, not the first.
  bool again = click_.count > 0 && ev.x == click_.x && ev.y == click_.y && now - click_.at <= kGap;
  // The count runs 1, 2, 3 and then 1 again, since 3 % 3 + 1 is 1.
  click_ = Click{ev.x, ev.y, now, again ? click_.count % 3 + 1 : 1};
  // In insert mode the queued keys would be typed into the text. The click is still counted.
  if (inserting_ || click_.count == 1) return;
  // Through the keys a user would type, so that the selection is visual
  // mode's own.
  if (click_.count == 2) {
    if (visual_) queue_.push_back(scr::kCodeEscape);
    for (Code c : {Code{'v'}, Code{'i'}, Code{'w'}}) queue_.push_back(c);
  } else {
    queue_.push_back(visual_ == U'V' ? scr::kCodeEscape : Code{'V'});
    if (visual_ == U'V') queue_.push_back(Code{'V'});
  }
}

// Called after the cursor was placed directly rather than through moveTo. Insert mode skips the
// clamp, since there the cursor may stand past the end of the line.
void Editor::moved() {
  if (!inserting_) clampCursor();
  want_ = screenCol(cur_.line, cur_.col);
  wantEnd_ = false;
}

// Turns a screen cell into a text position by walking down the lines from the top of the view and
// then along the line that was hit. The result may be past a line's end; moved() clamps it outside
// insert mode. No value means the cell is outside the text.
std::optional<Pos> Editor::posAtCell(int x, int y) {
  // top_, topRow_ and left_ must fit the current cursor before they are used to count rows.
  scrollToCursor();
  TextArea area = textArea();
  if (y < 0 || y >= area.height) return std::nullopt;
  // Rows of the top line scrolled out of view count as negative: with topRow_ 2, a click at y 0 is
  // row 2 of that line.
  std::int64_t row = -topRow_;
  // A click in the gutter counts as the first text column.
  std::int64_t cx = std::max(0, x - area.gutter);
  for (std::int64_t line = top_; line < lineCount(); ++line) {
    std::int64_t rows = opt_.wrap ? lineHeight(line, area.width, topRow_ + area.height + 1) : 1;
    // A line below the top one that does not fit whole in the area is not taken as a target.
    if (line != top_ && row + rows > area.height) return std::nullopt;
    if (y >= row + rows) {
      row += rows;
      continue;
    }
    const Line& l = lineAt(line);
    auto len = static_cast<std::int64_t>(l.size());
    std::int64_t r = y - row;
    std::int64_t target = opt_.wrap ? -1 : cx + left_;
    std::optional<std::int64_t> col;
    auto kind = opt_.wrap ? LayoutMarks::Target::Row : LayoutMarks::Target::Cell;
    CellPlace end = walkFrom(l, opt_.wrap, area.width, kind, opt_.wrap ? r : target, [&](std::int64_t i, char32_t ch, CellPlace p) {
      // A joined mark has no place of its own to click; skipping it keeps col on the base
      // character.
      if (isJoinedMark(ch)) return true;
      if (!opt_.wrap) {
        if (p.cell < target) return true;
        col = i;
        return false;
      }
      // The last cell of row r that begins at or before x.
      if (p.row > r) return false;
      // Later characters overwrite earlier ones, so a click on the right half of a wide character
      // still selects it: one starting at column 0 is the last to begin at or before x 1.
      if (p.row == r && p.col <= cx) col = i;
      return true;
    });
    if (opt_.wrap) {
      // Only the row in which the line ends has a past-end position to click. On a row that wraps
      // on, a click at the far right stays on the row's last character.
      bool lastRow = end.row == r;
      if (lastRow && end.col <= cx) col = len;
      if (!col) col = lastRow ? len : std::max<std::int64_t>(len - 1, 0);
    }
    return Pos{line, std::min(col.value_or(len), len)};
  }
  // Below the last line, a click goes to the end of the text.
  std::int64_t last = lineCount() - 1;
  return Pos{last, lineLen(last)};
}

}  // namespace brask
