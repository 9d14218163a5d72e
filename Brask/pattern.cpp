/*
 * Turns vi-style search patterns into RE2 expressions and finds their matches in single lines and
 * across a whole line tree. Pattern::compile builds two expressions from one translation: re_ for
 * the text of one line, and multi_ for testing many joined lines at once. Matching works on UTF-8
 * byte offsets, which matchesIn turns back into columns. searchFwd and searchBack try the start
 * line on one side of the cursor, pass the other lines to scanLines, and come back to the rest of
 * the start line last.
 */
#include "Brask/pattern.h"

#include <re2/re2.h>

#include <optional>

#include "Brask/utf8.h"

namespace brask {

namespace {

const char* const kClassNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                   "lower", "print", "punct", "space", "upper", "xdigit"};

// The character is encoded first and then quoted, so RE2 never reads it as an operator.
void appendLiteral(std::string& out, char32_t c) {
  std::string one;
  appendUtf8(one, c);
  out += RE2::QuoteMeta(one);
}

// The index of the "]" that closes the bracket expression opening at i, or
// npos.
size_t bracketEnd(std::u32string_view p, size_t i) {
  size_t j = i + 1;
  if (j < p.size() && p[j] == U'^') ++j;
  // A "]" right after "[" or "[^" is a member, not the end: in "[]a]" the closing index is 3.
  if (j < p.size() && p[j] == U']') ++j;
  for (; j < p.size(); ++j) {
    // A "[:name:]" inside is stepped over as a whole, since its own "]" would otherwise end the
    // expression too early.
    if (p[j] == U'[' && j + 1 < p.size() && p[j + 1] == U':') {
      size_t close = p.find(U":]", j + 2);
      if (close != std::u32string_view::npos) {
        j = close + 1;
        continue;
      }
    }
    if (p[j] == U']') return j;
  }
  return std::u32string_view::npos;
}

// Takes the text between the outer brackets. Only the names in kClassNames pass through as
// classes; any other "[" becomes a literal member.
std::string bracket(std::u32string_view inside) {
  std::string out = "[";
  size_t i = 0;
  if (!inside.empty() && inside[0] == U'^') {
    out += '^';
    i = 1;
  }
  while (i < inside.size()) {
    char32_t c = inside[i];
    if (c == U'[' && i + 1 < inside.size() && inside[i + 1] == U':') {
      bool known = false;
      for (const char* name : kClassNames) {
        std::string form = std::string("[:") + name + ":]";
        std::u32string wide(form.begin(), form.end());
        if (inside.substr(i, wide.size()) == wide) {
          out += form;
          i += wide.size();
          known = true;
          break;
        }
      }
      if (known) continue;
    }
    // These three would be syntax to RE2 inside a class, so they are escaped. A backslash is
    // therefore an ordinary member: "[\d]" matches a backslash or a "d". A "-" is copied as it is,
    // which keeps ranges working.
    if (c == U'[' || c == U'\\' || c == U']') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      appendUtf8(out, c);
    }
    ++i;
  }
  return out + "]";
}

}  // namespace

harbex::Result<Translated> translatePattern(std::u32string_view p, bool ignoreCase) {
  Translated t;
  t.ignoreCase = ignoreCase;
  // branchStart says that a "^" here is an anchor; afterAtom says that a quantifier here has
  // something to repeat. Each piece added to t.re must leave both right for the next one.
  bool branchStart = true, afterAtom = false;
  auto atom = [&](std::string s) {
    t.re += s;
    branchStart = false;
    afterAtom = true;
  };
  // With nothing to repeat, the quantifier stands for itself: "*a" becomes "\*a". A quantifier
  // also clears afterAtom, so "a**" becomes "a*\*" and RE2 never sees a doubled operator.
  auto quantifier = [&](const char* q, char32_t literal) {
    if (afterAtom) {
      t.re += q;
      branchStart = afterAtom = false;
    } else {
      std::string s;
      appendLiteral(s, literal);
      atom(s);
    }
  };
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    switch (c) {
      case U'.': atom("."); continue;
      case U'*': quantifier("*", U'*'); continue;
      case U'^':
        if (branchStart)
          t.re += '^';
        else
          atom("\\^");
        continue;
      case U'$': {
        // "$" is an anchor only at the end of the pattern or of a branch or group; in "a$b" it is
        // a plain character.
        bool end = i + 1 == p.size() ||
                   (p[i + 1] == U'\\' && i + 2 < p.size() && (p[i + 2] == U')' || p[i + 2] == U'|'));
        if (end) {
          t.re += '$';
          branchStart = afterAtom = false;
        } else {
          atom("\\$");
        }
        continue;
      }
      case U'[': {
        size_t close = bracketEnd(p, i);
        // An unclosed "[" is a literal, so "[ab" searches for those three characters.
        if (close == std::u32string_view::npos) {
          atom("\\[");
        } else {
          atom(bracket(p.substr(i + 1, close - i - 1)));
          i = close;
        }
        continue;
      }
      case U'\\': break;
      default: {
        std::string s;
        appendLiteral(s, c);
        atom(s);
        continue;
      }
    }
    if (i + 1 == p.size()) {
      atom("\\\\");
      continue;
    }
    char32_t e = p[++i];
    switch (e) {
      // Groups need the backslash; a bare "(" goes through the default case above and is quoted.
      // Balance is not checked here: RE2 rejects a stray parenthesis, and compile reports that.
      case U'(':
        t.re += '(';
        branchStart = true;
        afterAtom = false;
        break;
      case U')':
        t.re += ')';
        branchStart = false;
        afterAtom = true;
        break;
      case U'|':
        t.re += '|';
        branchStart = true;
        afterAtom = false;
        break;
      case U'+': quantifier("+", U'+'); break;
      case U'=':
      case U'?': quantifier("?", e); break;
      case U'<':
      case U'>':
        // A word edge has no width, so afterAtom is cleared and a "*" after it is literal.
        t.re += "\\b";
        branchStart = afterAtom = false;
        break;
      case U'd': case U'D': case U's': case U'S': case U'w': case U'W':
        atom(std::string("\\") + static_cast<char>(e));
        break;
      case U't': atom("\\t"); break;
      // "\c" and "\C" add nothing to t.re and leave the state alone, so "a\c*" still repeats the
      // "a". They override the ignoreCase argument for the whole pattern wherever they stand, and
      // the last one wins.
      case U'c': t.ignoreCase = true; break;
      case U'C': t.ignoreCase = false; break;
      // Escapes with a meaning in other vi dialects are refused rather than
      // taken as the plain letter: "\n" must not match every n.
      case U'n': case U'{': case U'z': case U'v': case U'V': case U'_': case U'@':
      case U'1': case U'2': case U'3': case U'4': case U'5': case U'6': case U'7': case U'8': case U'9':
        return harbex::makeError("unsupported escape");
      default: {
        std::string s;
        appendLiteral(s, e);
        atom(s);
      }
    }
  }
  if (t.ignoreCase) t.re = "(?i)" + t.re;
  return t;
}

// Each failure, in translation or in RE2, gives the same message with the pattern as it was typed.
// RE2's own logging is off because a bad pattern is ordinary user input.
harbex::Result<Pattern> Pattern::compile(std::string_view pattern, bool ignoreCase) {
  auto invalid = [&] { return harbex::makeError("E383: Invalid search string: " + std::string(pattern)); };
  auto t = translatePattern(fromUtf8(pattern), ignoreCase);
  if (!t) return invalid();
  RE2::Options o;
  o.set_log_errors(false);
  auto re = std::make_shared<RE2>(t->re, o);
  if (!re->ok()) return invalid();
  // "(?m)" lets "^" and "$" match at the line feeds inside a chunk, where re_ would anchor only at
  // the ends of the entire text.
  auto multi = std::make_shared<RE2>("(?m)" + t->re, o);
  if (!multi->ok()) return invalid();
  Pattern p;
  p.re_ = std::move(re);
  p.multi_ = std::move(multi);
  return p;
}

namespace {

// Appends the line's UTF-8 text; true when it is plain ASCII.
bool appendLineUtf8(const Line& line, std::string& out) {
  std::string_view narrow = line.narrowBytes();
  // Here one byte is one character, which is what lets matchesIn use byte offsets directly as
  // columns.
  if (narrow.size() == line.size() && isAscii(narrow)) {
    out.append(narrow);
    return true;
  }
  for (size_t i = 0; i < line.size(); ++i) appendUtf8(out, line[i]);
  return false;
}

}  // namespace

bool lineUtf8(const Line& line, std::string& out) {
  out.clear();
  return appendLineUtf8(line, out);
}

// Each result holds the whole match at index 0, followed by the groups when withGroups is set. A
// group that took no part keeps a default Span, so the indexes still agree with the group numbers.
std::vector<std::vector<Pattern::Span>> Pattern::matchesInText(std::string_view text, bool withGroups,
                                                               size_t limit) const {
  int groups = withGroups ? re_->NumberOfCapturingGroups() : 0;
  std::vector<re2::StringPiece> m(static_cast<size_t>(groups) + 1);
  std::vector<std::vector<Span>> out;
  re2::StringPiece input(text.data(), text.size());
  size_t pos = 0;
  std::optional<size_t> lastEnd;  // end of the last non-empty match
  while (pos <= text.size() && out.size() < limit) {
    // The whole input is passed with a start position, not a cut-off rest, so that "^" and "\b"
    // still see what stands before pos.
    if (!re_->Match(input, pos, text.size(), RE2::UNANCHORED, m.data(), static_cast<int>(m.size()))) break;
    size_t s = static_cast<size_t>(m[0].data() - text.data()), e = s + m[0].size();
    // An empty match touching the end of the previous non-empty one is dropped. "b*" on "abc"
    // gives 0-0, 1-2 and 3-3; the empty match at 2 is left out.
    if (e > s || lastEnd != s) {
      std::vector<Span> spans;
      spans.reserve(m.size());
      for (const auto& g : m) {
        if (g.data() == nullptr) {
          spans.push_back(Span{});
        } else {
          auto gs = static_cast<std::int64_t>(g.data() - text.data());
          spans.push_back(Span{gs, gs + static_cast<std::int64_t>(g.size())});
        }
      }
      out.push_back(std::move(spans));
    }
    if (e > s) {
      pos = e;
      lastEnd = e;
    } else {
      // An empty match: go on after the next character.
      if (s >= text.size()) break;
      size_t len = 1;
      (void)decodeUtf8At(text, s, len);
      // Without this step the same empty match would be found again without end.
      pos = s + len;
    }
  }
  return out;
}

bool Pattern::matchesText(std::string_view text) const {
  // Asking for no submatches spares RE2 the work of locating the match.
  return re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

std::vector<Pattern::Match> Pattern::matchesIn(const Line& line) const {
  std::string text;
  bool ascii = lineUtf8(line, text);
  std::vector<Match> out;
  auto found = matchesInText(text, false);
  out.reserve(found.size());
  if (ascii) {
    for (const auto& m : found) out.push_back(Match{m[0].start, m[0].end});
    return out;
  }
  // Byte offsets to columns, walking the text once.
  std::int64_t col = 0;
  size_t at = 0;
  // The walk only goes forward, so offsets must be asked for in rising order, as the matches come.
  // With a two-byte character before it, a match at bytes 2-3 becomes columns 1-2.
  auto colOf = [&](std::int64_t offset) {
    while (at < static_cast<size_t>(offset)) {
      size_t len = 1;
      (void)decodeUtf8At(text, at, len);
      at += len;
      ++col;
    }
    return col;
  };
  for (const auto& m : found) {
    std::int64_t a = colOf(m[0].start);
    out.push_back(Match{a, colOf(m[0].end)});
  }
  return out;
}

bool Pattern::matches(const Line& line) const {
  std::string text;
  lineUtf8(line, text);
  return matchesText(text);
}

// Every line gets a line feed, the last one too, so findStarts records one start more than there
// are lines: "ab" and "c" give 0, 3 and 5. Line k of the chunk then ends just before starts[k + 1]
// - 1.
void Pattern::fillChunk(const LineTree& text, size_t from, size_t to, Chunk& c) {
  c.text.clear();
  text.forEach(from, to, [&](const Line& l, LineId) {
    appendLineUtf8(l, c.text);
    c.text += '\n';
    return true;
  });
}

void Pattern::findStarts(Chunk& c) {
  c.starts.clear();
  c.starts.push_back(0);
  for (size_t at = 0; (at = c.text.find('\n', at)) != std::string::npos;) c.starts.push_back(++at);
}

// A hit is only a hint: "[^a]" can match the line feed between two lines, which is not part of
// either. The lines themselves must still be matched one by one.
bool Pattern::chunkMayMatch(const Chunk& c) const {
  return multi_->Match(re2::StringPiece(c.text.data(), c.text.size()), 0, c.text.size(), RE2::UNANCHORED,
                       nullptr, 0);
}

namespace {

// A match's start column, with an empty match at the end of a non-empty
// line taken as starting on the last character.
std::int64_t startOf(const Pattern::Match& m, std::int64_t len) {
  // For example, "$" on "abc" matches at 3 and is reported as 2; on an empty line it stays 0.
  return m.end == m.start && m.start == len && len > 0 ? len - 1 : m.start;
}

}  // namespace

// Looks after col on the start line, then at the lines below, then from the top down to the start
// line, and last at col or before it. A sole match under the cursor is thus found again, with the
// wrapped mark set. The line must exist, as it is read at once.
std::optional<Pattern::Found> Pattern::searchFwd(const LineTree& text, std::int64_t line, std::int64_t col,
                                                 Stop stop) const {
  auto n = static_cast<std::int64_t>(text.size());
  auto inLine = [&](std::int64_t l, auto counts) -> std::optional<std::int64_t> {
    const Line& here = text.line(static_cast<size_t>(l));
    auto len = static_cast<std::int64_t>(here.size());
    for (Match m : matchesIn(here))
      if (std::int64_t start = startOf(m, len); counts(start)) return start;
    return std::nullopt;
  };
  if (auto c = inLine(line, [&](std::int64_t s) { return s > col; })) return Found{line, *c, false};
  std::optional<Found> found;
  auto first = [&](bool wrapped) {
    // wrapped is captured by value because the returned lambda outlives the call that made it. The
    // callback matches the line afresh to get the column as startOf counts it.
    return [&, wrapped](size_t l, std::string_view) {
      auto c = inLine(static_cast<std::int64_t>(l), [](std::int64_t) { return true; });
      if (c) found = Found{static_cast<std::int64_t>(l), *c, wrapped};
      return c.has_value();
    };
  };
  if (scanLines(text, static_cast<size_t>(line) + 1, static_cast<size_t>(n), false, first(false), stop))
    return found;
  if (scanLines(text, 0, static_cast<size_t>(line), false, first(true), stop)) return found;
  // A stopped search returns the same nullopt as one without a match, so the caller has to tell
  // them apart itself.
  if (stop && (*stop)()) return std::nullopt;
  if (auto c = inLine(line, [&](std::int64_t s) { return s <= col; })) return Found{line, *c, true};
  return std::nullopt;
}

std::optional<Pattern::Found> Pattern::searchBack(const LineTree& text, std::int64_t line, std::int64_t col,
                                                  Stop stop) const {
  auto n = static_cast<std::int64_t>(text.size());
  auto inLine = [&](std::int64_t l, auto counts) -> std::optional<std::int64_t> {
    const Line& here = text.line(static_cast<size_t>(l));
    auto len = static_cast<std::int64_t>(here.size());
    std::vector<Match> ms = matchesIn(here);
    // RE2 matches from left to right, so all matches of the line are collected and then tried from
    // the last one, which gives the nearest before the cursor.
    for (auto it = ms.rbegin(); it != ms.rend(); ++it)
      if (std::int64_t start = startOf(*it, len); counts(start)) return start;
    return std::nullopt;
  };
  if (auto c = inLine(line, [&](std::int64_t s) { return s < col; })) return Found{line, *c, false};
  std::optional<Found> found;
  auto last = [&](bool wrapped) {
    return [&, wrapped](size_t l, std::string_view) {
      auto c = inLine(static_cast<std::int64_t>(l), [](std::int64_t) { return true; });
      if (c) found = Found{static_cast<std::int64_t>(l), *c, wrapped};
      return c.has_value();
    };
  };
  if (scanLines(text, 0, static_cast<size_t>(line), true, last(false), stop)) return found;
  if (scanLines(text, static_cast<size_t>(line) + 1, static_cast<size_t>(n), true, last(true), stop))
    return found;
  if (stop && (*stop)()) return std::nullopt;
  // The start line's remaining part includes col itself. With "foo" at columns 0 and 4 and the
  // cursor at 0, a search that finds nothing in other lines ends at 4, wrapped.
  if (auto c = inLine(line, [&](std::int64_t s) { return s >= col; })) return Found{line, *c, true};
  return std::nullopt;
}

}  // namespace brask
