// Regular-expression search in the editor's lines (RE2 syntax): matches
// within one line, in character indexes, and replacement texts with the
// groups \0 to \9 of a match.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/result.h"
#include "Velmo/line.h"

namespace re2 {
class RE2;
}

namespace velmo {

// A compiled pattern. Matches never span lines.
class LineRegex {
 public:
  // An error holds RE2's own reason (for the message box).
  static harbex::Result<std::shared_ptr<const LineRegex>> compile(std::string_view pattern,
                                                                  bool matchCase);
  ~LineRegex();

  // The error of a replacement text that names a group the pattern lacks,
  // or holds a backslash before anything but a digit or a backslash.
  std::optional<std::string> checkReplacement(std::string_view to) const;
  const re2::RE2& re() const { return *re_; }

 private:
  explicit LineRegex(std::unique_ptr<re2::RE2> re);
  std::unique_ptr<re2::RE2> re_;
};

struct Span {
  size_t start = 0, len = 0;  // characters
};

// The matches of a pattern in one line.
class LineMatcher {
 public:
  // wholeWord: a match must not touch word characters on either side.
  LineMatcher(const LineRegex& re, LineView line, bool wholeWord);

  // The first match starting in [from, to). An empty match counts only
  // with allowEmpty, and never at noEmptyAt.
  std::optional<Span> first(size_t from, size_t to, bool allowEmpty = false,
                            size_t noEmptyAt = std::string::npos);
  // The last match starting in [from, to].
  std::optional<Span> last(size_t from, size_t to);
  // The replacement for the match first or last found last: to with \N
  // the text of group N (\0 the whole match) and \\ a backslash.
  std::u32string replacement(std::string_view to) const;

 private:
  size_t indexOf(size_t byte) const;
  bool wordsApart(const Span& s) const;

  const LineRegex& re_;
  LineView line_;
  bool wholeWord_;
  std::string text_;          // the line as UTF-8
  std::vector<size_t> at_;    // byte offset of each character, and of the end
  std::vector<std::string_view> groups_;  // of the last match
};

}  // namespace velmo
