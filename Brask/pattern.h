// vi search patterns: most punctuation is literal and a backslash turns it
// into an operator. A pattern is translated into RE2 syntax and matched
// line by line, in linear time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// The text of a line as UTF-8 in out (replacing what it held); every code
// point is encoded, the raw bytes of a file too. True when the line is
// plain ASCII, so byte offsets are columns.
bool lineUtf8(const Line& line, std::string& out);

class Pattern {
 public:
  // "E383: Invalid search string: ..." when the pattern does not compile.
  static harbex::Result<Pattern> compile(std::string_view pattern, bool ignoreCase);

  struct Match {
    std::int64_t start, end;  // code-point columns, end exclusive
  };
  // Every non-overlapping match in the line, left to right. An empty match
  // right where the previous match ended is no match of its own.
  std::vector<Match> matchesIn(const Line& line) const;
  bool matches(const Line& line) const;

  // Byte offsets in UTF-8 text, end exclusive; -1 for a group that took no
  // part in the match.
  struct Span {
    std::int64_t start = -1, end = -1;
  };
  // The matches of matchesIn in the UTF-8 text of one line; each is the
  // whole match followed by its groups when withGroups is set.
  // At most `limit` matches are looked for.
  std::vector<std::vector<Span>> matchesInText(std::string_view text, bool withGroups,
                                               size_t limit = SIZE_MAX) const;
  bool matchesText(std::string_view text) const;

  // Calls fn(index, utf8 text) for the lines [from, to) that may match, in
  // order (backwards: in reverse order) until fn returns true; returns
  // whether it did. Lines are tested a chunk at a time, joined by line
  // feeds, so a stretch without a match costs one pass of the engine; every
  // line that matches on its own is passed to fn.
  // A stop check, asked between chunks: when it says yes the scan ends as
  // if nothing matched (a long search given up).
  using Stop = const std::function<bool()>*;
  template <class F>
  bool scanLines(const LineTree& text, size_t from, size_t to, bool backwards, F&& fn, Stop stop = nullptr) const;

  struct Found {
    std::int64_t line = 0, col = 0;
    bool wrapped = false;
  };
  // The next match after (line, col), wrapping around the buffer.
  std::optional<Found> searchFwd(const LineTree& text, std::int64_t line, std::int64_t col,
                                 Stop stop = nullptr) const;
  // The previous match before (line, col), wrapping around the buffer.
  std::optional<Found> searchBack(const LineTree& text, std::int64_t line, std::int64_t col,
                                  Stop stop = nullptr) const;

 private:
  // Lines [from, to) joined: the text and where each line starts in it
  // (one more entry: the end).
  struct Chunk {
    std::string text;
    std::vector<size_t> starts;
  };
  static void fillChunk(const LineTree& text, size_t from, size_t to, Chunk& c);
  // Fills in the starts of the lines (only a chunk that may match needs
  // them).
  static void findStarts(Chunk& c);
  bool chunkMayMatch(const Chunk& c) const;

  std::shared_ptr<const re2::RE2> re_;
  // The same expression with ^ and $ at every line end, for joined lines.
  std::shared_ptr<const re2::RE2> multi_;
};

template <class F>
bool Pattern::scanLines(const LineTree& text, size_t from, size_t to, bool backwards, F&& fn, Stop stop) const {
  // Chunks of about this many bytes; the number of lines adapts to the
  // lengths seen.
  constexpr size_t kChunkBytes = 1 << 16;
  size_t step = 256;
  Chunk c;
  while (from < to) {
    if (stop && (*stop)()) return false;
    size_t a = backwards ? (to - from > step ? to - step : from) : from;
    size_t b = backwards ? to : std::min(to, from + step);
    fillChunk(text, a, b, c);
    if (chunkMayMatch(c)) {
      findStarts(c);
      size_t n = b - a;
      // A line never holds a line feed; should one, its lines are
      // converted one by one.
      bool split = c.starts.size() == n + 1;
      std::string one;
      for (size_t k = 0; k < n; ++k) {
        size_t i = backwards ? n - 1 - k : k;
        std::string_view line;
        if (split) {
          line = std::string_view(c.text.data() + c.starts[i], c.starts[i + 1] - c.starts[i] - 1);
        } else {
          lineUtf8(text.line(a + i), one);
          line = one;
        }
        if (matchesText(line) && fn(a + i, line)) return true;
      }
    }
    if (backwards)
      to = a;
    else
      from = b;
    size_t bytes = std::max<size_t>(c.text.size(), 1);
    step = std::clamp<size_t>((b - a) * kChunkBytes / bytes, 16, 1 << 16);
  }
  return false;
}

}  // namespace brask
