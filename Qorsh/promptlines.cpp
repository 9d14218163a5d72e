#include "Qorsh/promptlines.h"

#include <string>
#include <vector>

#include "Qorsh/batchrun.h"
#include "Qorsh/parse.h"

namespace qorsh {

namespace {

// Whether the lines end in a caret that joins a line still to come, by the
// batch reader's rule: the first character of a joined line is escaped, and
// an empty joined line takes the line after it along as well.
bool caretOpen(const std::vector<std::string>& lines) {
  size_t i = 0;
  while (i < lines.size()) {
    if (!endsInCaret(lines[i++], 0)) continue;
    for (;;) {
      if (i == lines.size()) return true;
      const std::string* last = &lines[i++];
      size_t from = 1;
      if (last->empty()) {
        if (i == lines.size()) return true;
        last = &lines[i++];
        from = 0;
      }
      if (!endsInCaret(*last, from)) break;
    }
  }
  return false;
}

}  // namespace

bool entryContinues(std::string_view entry) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    size_t lf = entry.find('\n', start);
    lines.emplace_back(entry.substr(start, lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (caretOpen(lines)) return true;
  ParseResult parsed = parseLine(entry);
  return parsed.error && parsed.error->kind == ParseError::Kind::Unclosed;
}

}  // namespace qorsh
