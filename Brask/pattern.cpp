/*
 * Turns vi-style search patterns into RE2 syntax and finds their matches in lines of code points.
 * Pattern::compile runs translatePattern and keeps the compiled expression. matchesIn applies it
 * to one line and converts byte offsets back to columns, and both searches walk the text line by
 * line on top of it, so no match spans two lines.
 */
#include "Brask/pattern.h"

#include <re2/re2.h>

#include <optional>

#include "Brask/utf8.h"

namespace brask {

namespace {

const char* const kClassNames[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                   "lower", "print", "punct", "space", "upper", "xdigit"};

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
  // A "]" right after "[" or "[^" is a member of the set, not its end: "[]a]" closes at index 3.
  if (j < p.size() && p[j] == U']') ++j;
  for (; j < p.size(); ++j) {
    if (p[j] == U'[' && j + 1 < p.size() && p[j + 1] == U':') {
      size_t close = p.find(U":]", j + 2);
      if (close != std::u32string_view::npos) {
        // Leaves j on the "]" of ":]", which the loop then steps over. In "[[:alpha:]]" j becomes
        // 9 and the closing bracket is found at 10.
        j = close + 1;
        continue;
      }
    }
    if (p[j] == U']') return j;
  }
  return std::u32string_view::npos;
}

// Takes the text between the brackets, without them, and returns a complete RE2 class.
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
      // An unknown class name falls through and is read character by character, so "[[:foo:]]" is
      // a set of plain characters with its brackets escaped.
      if (known) continue;
    }
    // A backslash is an ordinary member here, so "[\d]" matches a backslash or a d. RE2 would read
    // it as a digit class without the escape.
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
  // branchStart tells whether "^" is still an anchor, afterAtom whether there is something a
  // quantifier can apply to. Each case below must leave both right for the next character.
  bool branchStart = true, afterAtom = false;
  auto atom = [&](std::string s) {
    t.re += s;
    branchStart = false;
    afterAtom = true;
  };
  // With nothing to repeat, the quantifier is taken as its literal character. Clearing afterAtom
  // means two never stack: "a**" becomes "a*\*", an a-run followed by a star.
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
        // "$" is an anchor only at the end of the pattern or before "\)" or "\|"; "a$b" looks for
        // a real dollar sign.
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
        if (close == std::u32string_view::npos) {
          // A bracket that is never closed stands for itself: "a[b" becomes "a\[b".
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
    // A lone backslash at the end matches a backslash.
    if (i + 1 == p.size()) {
      atom("\\\\");
      continue;
    }
    char32_t e = p[++i];
    switch (e) {
      case U'(':
        t.re += '(';
        branchStart = true;
        afterAtom = false;
        break;
      case U')':
        t.re += ')';
        branchStart = false;
        // The closed group counts as one atom, so "\(ab\)*" repeats all of it. Unbalanced groups
        // are not checked here; RE2 rejects them in compile.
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
        t.re += "\\b";
        branchStart = afterAtom = false;
        break;
      case U'd': case U'D': case U's': case U'S': case U'w': case U'W':
        atom(std::string("\\") + static_cast<char>(e));
        break;
      case U't': atom("\\t"); break;
      // "\c" and "\C" override the argument wherever they stand in the pattern, and the last one
      // wins.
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
  // Placed in front, the flag covers all alternatives, including the part before a "\c".
  if (t.ignoreCase) t.re = "(?i)" + t.re;
  return t;
}

harbex::Result<Pattern> Pattern::compile(std::string_view pattern, bool ignoreCase) {
  // Both failures quote the pattern as the user gave it, not its translation.
  auto invalid = [&] { return harbex::makeError("E383: Invalid search string: " + std::string(pattern)); };
  auto t = translatePattern(fromUtf8(pattern), ignoreCase);
  if (!t) return invalid();
  RE2::Options o;
  // RE2 would otherwise log a bad pattern itself, besides the error returned here.
  o.set_log_errors(false);
  auto re = std::make_shared<RE2>(t->re, o);
  if (!re->ok()) return invalid();
  Pattern p;
  p.re_ = std::move(re);
  return p;
}

std::vector<Pattern::Match> Pattern::matchesIn(const Line& line) const {
  std::string text;
  std::vector<std::int64_t> colAt;  // code-point column of each byte offset
  colAt.reserve(line.size() + 1);
  for (size_t i = 0; i < line.size(); ++i) {
    size_t before = text.size();
    appendUtf8(text, line[i]);
    for (size_t b = before; b < text.size(); ++b) colAt.push_back(static_cast<std::int64_t>(i));
  }
  // One more entry for the end of the text, since a match can end there. A line of "é" and "="
  // gives 0, 0, 1, 2 for its three bytes and the end.
  colAt.push_back(static_cast<std::int64_t>(line.size()));
  std::vector<Match> out;
  re2::StringPiece input(text), m;
  size_t pos = 0;
  std::optional<size_t> lastEnd;  // end of the last non-empty match
  while (pos <= text.size()) {
    // Passes the whole text with a start offset instead of a shortened text, so "^" and "\b" still
    // see what comes before pos.
    if (!re_->Match(input, pos, text.size(), RE2::UNANCHORED, &m, 1)) break;
    size_t s = static_cast<size_t>(m.data() - text.data()), e = s + m.size();
    // An empty match right where the previous match ended is no match of
    // its own.
    if (e > s || lastEnd != s) out.push_back(Match{colAt[s], colAt[e]});
    if (e > s) {
      pos = e;
      lastEnd = e;
    } else {
      // An empty match: go on after the next character.
      if (s >= text.size()) break;
      // Steps over all bytes of the character, as a search must not start in the middle of a UTF-8
      // sequence.
      size_t next = s + 1;
      while (next < text.size() && colAt[next] == colAt[s]) ++next;
      pos = next;
    }
  }
  return out;
}

bool Pattern::matches(const Line& line) const {
  std::string text;
  std::u32string buf = line.text();
  appendUtf8(text, buf);
  return RE2::PartialMatch(text, *re_);
}

std::optional<Pattern::Found> Pattern::searchFwd(const LineTree& text, std::int64_t line,
                                                 std::int64_t col) const {
  // The text needs at least one line, because n is the divisor below.
  auto n = static_cast<std::int64_t>(text.size());
  // Runs n + 1 rounds: the starting line comes up first for the part after col and again at the
  // end for the rest.
  for (std::int64_t i = 0; i <= n; ++i) {
    std::int64_t l = (line + i) % n;
    const Line& here = text.line(static_cast<size_t>(l));
    auto len = static_cast<std::int64_t>(here.size());
    for (Match m : matchesIn(here)) {
      std::int64_t start = m.start;
      // An empty match behind the last character, as "$" gives, is moved onto that character: in a
      // line of 3 from column 3 to 2. An empty line keeps column 0.
      if (m.end == m.start && start == len && len > 0) start = len - 1;
      // The match at col itself counts only in the last round, so a sole match under the cursor is
      // found again, as a wrapped one.
      bool counts = i == 0 ? start > col : i == n ? start <= col : true;
      if (counts) return Found{l, start, line + i >= n};
    }
  }
  return std::nullopt;
}

std::optional<Pattern::Found> Pattern::searchBack(const LineTree& text, std::int64_t line,
                                                  std::int64_t col) const {
  auto n = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i <= n; ++i) {
    std::int64_t l = ((line - i) % n + n) % n;
    const Line& here = text.line(static_cast<size_t>(l));
    auto len = static_cast<std::int64_t>(here.size());
    std::vector<Match> ms = matchesIn(here);
    // Goes from right to left so that the nearest match before the cursor is found first.
    for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
      std::int64_t start = it->start;
      if (it->end == it->start && start == len && len > 0) start = len - 1;
      // Mirrors searchFwd: strictly before col at first, and at or after it when the starting line
      // comes round again.
      bool counts = i == 0 ? start < col : i == n ? start >= col : true;
      if (counts) return Found{l, start, line - i < 0};
    }
  }
  return std::nullopt;
}

}  // namespace brask
