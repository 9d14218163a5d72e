/*
 * Turns the option text of FOR /F into FOptions, cuts input into lines and cuts a line into the
 * values for the loop variables. parseFOptions reads the options from left to right and hands the
 * token list to parseTokens; tokenize then applies the delimiters and token numbers to one line.
 * skip and eol are just recorded here, so the caller has to apply them before it calls tokenize.
 */
#include "Qorsh/forf.h"

#include <algorithm>
#include <array>
#include <limits>

#include "Qorsh/text.h"

namespace qorsh {

namespace {

// A decimal integer, or nullopt; too large counts as not a number.
std::optional<long long> decimal(std::string_view s) {
  // Without this the empty piece in "1,,2" would read as token 0 and take up a variable.
  if (s.empty()) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    // Tested before multiplying, so v cannot overflow. With v = 922337203685477580 a digit 7 still
    // fits, while for 8 the bound drops to 922337203685477579 and the number is refused.
    if (v > (std::numeric_limits<long long>::max() - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Token 0 is let through: it names no token, but it still takes a variable, which tokenize leaves
// empty.
void addToken(TokenList& list, long long n) {
  if (n > kMaxForTokens || list.numbers.size() >= static_cast<size_t>(kMaxForTokens)) return;
  list.numbers.push_back(static_cast<int>(n));
}

// Where the delimiter list ends: at the next option that follows a space.
size_t delimsEnd(std::string_view s) {
  // The leading space belongs to the match, so the space before the next option is not taken as a
  // delimiter. " useback" also finds " usebackq".
  static constexpr std::array<std::string_view, 4> kNext = {" eol=", " skip=", " tokens=",
                                                            " useback"};
  std::string low = lower(s);
  size_t end = s.size();
  // find gives npos, the largest size_t, for an option that is absent, so min ignores it and the
  // earliest option wins.
  for (auto k : kNext) end = std::min(end, low.find(k));
  return end;
}

}  // namespace

TokenList parseTokens(std::string_view text) {
  TokenList list;
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. After a trailing comma start
  // equals size, and the empty piece there adds nothing.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = text.substr(start, comma - start);
    start = comma + 1;
    // A star may follow a number: "2*" sets rest and then goes on to add token 2.
    if (!piece.empty() && piece.back() == '*') {
      list.rest = true;
      piece.remove_suffix(1);
      if (piece.empty()) continue;
    }
    if (size_t dash = piece.find('-'); dash != std::string_view::npos) {
      // A bound that is not a number counts as 0, so "1-x" is the empty range 1 to 0.
      long long a = decimal(piece.substr(0, dash)).value_or(0);
      long long b = decimal(piece.substr(dash + 1)).value_or(0);
      // Clamping b keeps "1-2000000000" to 31 steps instead of two billion.
      for (long long n = a; n <= std::min<long long>(b, kMaxForTokens); ++n) addToken(list, n);
    } else if (auto n = decimal(piece)) {
      addToken(list, *n);
    }
  }
  return list;
}

FOptions parseFOptions(std::string_view text) {
  FOptions o;
  for (;;) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) break;
    if (startsWithFold(text, "eol=")) {
      text.remove_prefix(4);
      if (text.empty()) {
        o.eol.reset();
        break;
      }
      // Whatever character comes next is taken, even a space: "eol= skip=1" gives a space as eol
      // and then reads skip=1.
      o.eol = text.front();
      text.remove_prefix(1);
    } else if (startsWithFold(text, "skip=")) {
      text.remove_prefix(5);
      size_t n = 0;
      while (n < text.size() && isDigit(text[n])) ++n;
      // Digits too large for a long long mean skip as much as possible; no digits at all mean 0.
      o.skip = decimal(text.substr(0, n)).value_or(n ? std::numeric_limits<long long>::max() : 0);
      text.remove_prefix(n);
    } else if (startsWithFold(text, "delims=")) {
      text.remove_prefix(7);
      size_t end = delimsEnd(text);
      o.delims = std::string(text.substr(0, end));
      text.remove_prefix(end);
    } else if (startsWithFold(text, "tokens=")) {
      text.remove_prefix(7);
      size_t end = std::min(text.find(' '), text.size());
      TokenList t = parseTokens(text.substr(0, end));
      // The list replaces the default {1}. For "tokens=*" the numbers are empty and rest alone is
      // set, so the first variable gets the line from its first token on.
      o.tokens = std::move(t.numbers);
      o.rest = t.rest;
      text.remove_prefix(end);
    } else if (startsWithFold(text, "usebackq")) {
      // The longer spelling has to be tested before "useback", or the leftover "q" would end the
      // parsing.
      text.remove_prefix(8);
      o.usebackq = true;
    } else if (startsWithFold(text, "useback")) {
      // The older spelling that stored launchers still use.
      text.remove_prefix(7);
      o.usebackq = true;
    } else {
      break;
    }
  }
  // Computed once at the end, because a later tokens= replaces an earlier one.
  o.count = static_cast<int>(o.tokens.size()) + (o.rest ? 1 : 0);
  return o;
}

std::optional<std::vector<std::string>> tokenize(std::string_view line, const FOptions& opts) {
  struct Span {
    size_t start, end;
  };
  // With empty delims no character separates, so a non-empty line is one token with its leading
  // blanks kept.
  auto isDelim = [&](char c) { return opts.delims.find(c) != std::string::npos; };
  std::vector<Span> spans;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && isDelim(line[i])) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && !isDelim(line[i])) ++i;
    spans.push_back({start, i});
  }

  std::vector<std::string> out;
  out.reserve(opts.count);
  size_t last = 0;  // the last token number that named an existing token
  for (int n : opts.tokens) {
    // A number without a token still adds an empty string, so the later values stay with their own
    // variables.
    if (n >= 1 && static_cast<size_t>(n) <= spans.size()) {
      const Span& s = spans[n - 1];
      out.emplace_back(line.substr(s.start, s.end - s.start));
      // This follows list order, not the highest number: "3,1*" on "a b c d" ends with last = 1,
      // and rest becomes "b c d".
      last = static_cast<size_t>(n);
    } else {
      out.emplace_back();
    }
  }
  if (opts.rest) {
    // Tokens are numbered from 1, so index `last` is the one after it.
    if (last < spans.size())
      out.emplace_back(line.substr(spans[last].start));
    else
      out.emplace_back();
  }
  bool any = std::any_of(out.begin(), out.end(), [](const std::string& s) { return !s.empty(); });
  if (!any) return std::nullopt;
  return out;
}

std::string squeezeBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Toggled before the blank test. After a quote that is not closed, the remaining text keeps
    // its blanks.
    if (c == '"') quoted = !quoted;
    if (!quoted && isBlank(c)) {
      while (i + 1 < text.size() && isBlank(text[i + 1])) ++i;
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The loop below pushes at least one line, so empty text must leave here to give none.
  if (text.empty()) return lines;
  // Just one line end is dropped: "a\n\n" gives "a" and an empty line.
  if (text.back() == '\n') {
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  }
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    // CR is removed where an LF follows it; a last line without LF keeps its CR.
    if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos)
      line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace qorsh
