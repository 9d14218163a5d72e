// Finding matching lines in runs of whole lines, as LineScanner hands them
// out (every line ended by "\n"). A matcher first looks through the whole
// run at once (a substring scan, or one pass of a regular expression) and
// only then turns a hit into its line, so rare matches cost no work per
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Qorsh/findstrexpr.h"

namespace qorsh {

class LineMatcher {
 public:
  virtual ~LineMatcher() = default;
  // Whether one line (without its "\n") matches.
  virtual bool matches(std::string_view line) = 0;
  // Called with each run before findLine is asked about it, so that the
  // matcher may look through the whole run at once.
  virtual void prepare(std::string_view text) {}
  // The offset of the first matching line of text that starts at or after
  // from (itself the start of a line), or npos.
  virtual size_t findLine(std::string_view text, size_t from);
};

// Lines that contain needle, byte for byte, or with ignoreCase after both
// are lower-cased. An empty needle is in no line.
std::unique_ptr<LineMatcher> substringMatcher(std::string_view needle, bool ignoreCase);

// Lines in which any of the expressions finds a match. The expressions
// must compile (see compileError).
std::unique_ptr<LineMatcher> regexpMatcher(const std::vector<FindstrExpr>& exprs);
// Why an expression does not compile; empty when it does.
std::string compileError(const FindstrExpr& expr);

// Calls selected(line, number) for every line of text (a run of whole lines)
// that matches, or with invert every line that does not. number counts the
// lines from 1 across runs: it holds the number of the line before text and
// is moved past text. Unless counted or invert is set, lines are not counted
// and the numbers are not to be used. Returns false as soon as selected
// does.
template <class Selected>
bool selectLines(std::string_view text, LineMatcher& m, bool invert, bool counted,
                 uint64_t& number, Selected&& selected);

// The number of line feeds in text.
uint64_t countLines(std::string_view text);

template <class Selected>
bool selectLines(std::string_view text, LineMatcher& m, bool invert, bool counted,
                 uint64_t& number, Selected&& selected) {
  auto lineAt = [&text](size_t start) {
    size_t end = text.find('\n', start);
    return text.substr(start, end - start);
  };
  m.prepare(text);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t hit = m.findLine(text, pos);
    size_t stop = hit == std::string_view::npos ? text.size() : hit;
    if (invert) {
      while (pos < stop) {
        std::string_view line = lineAt(pos);
        if (!selected(line, ++number)) return false;
        pos += line.size() + 1;
      }
    } else if (counted) {
      number += countLines(text.substr(pos, stop - pos));
    }
    if (hit == std::string_view::npos) break;
    std::string_view line = lineAt(hit);
    ++number;
    if (!invert && !selected(line, number)) return false;
    pos = hit + line.size() + 1;
  }
  return true;
}

}  // namespace qorsh
