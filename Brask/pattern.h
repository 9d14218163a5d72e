// vi search patterns: most punctuation is literal and a backslash turns it
// into an operator. A pattern is translated into RE2 syntax and matched
// line by line, in linear time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Brask/linetree.h"
#include "Harbex/result.h"

namespace re2 {
class RE2;
}

namespace brask {

// The RE2 form of a vi pattern, and whether it ignores case; an error for
// escapes that have no meaning here.
struct Translated {
  std::string re;
  bool ignoreCase = false;
};
harbex::Result<Translated> translatePattern(std::u32string_view pattern, bool ignoreCase);

class Pattern {
 public:
  // "E383: Invalid search string: ..." when the pattern does not compile.
  static harbex::Result<Pattern> compile(std::string_view pattern, bool ignoreCase);

  struct Match {
    std::int64_t start, end;  // code-point columns, end exclusive
  };
  // Every non-overlapping match in the line, left to right.
  std::vector<Match> matchesIn(const Line& line) const;
  bool matches(const Line& line) const;

  struct Found {
    std::int64_t line = 0, col = 0;
    bool wrapped = false;
  };
  // The next match after (line, col), wrapping around the buffer.
  std::optional<Found> searchFwd(const LineTree& text, std::int64_t line, std::int64_t col) const;
  // The previous match before (line, col), wrapping around the buffer.
  std::optional<Found> searchBack(const LineTree& text, std::int64_t line, std::int64_t col) const;

 private:
  std::shared_ptr<const re2::RE2> re_;
};

}  // namespace brask
