// The question ":s///c" asks for each match: the match is shown in reverse
// video under the cursor, and a key answers.
#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

// The code-point column of a byte offset in UTF-8 text.
std::int64_t columnOf(std::string_view text, std::int64_t offset) {
  return static_cast<std::int64_t>(fromUtf8(text.substr(0, static_cast<size_t>(offset))).size());
}

}  // namespace

char Editor::askSubstitute(std::int64_t line, std::string_view text, const Pattern::Span& match,
                           const std::string& rep) {
  Pos start{line, columnOf(text, match.start)};
  Pos end{line, columnOf(text, match.end)};
  if (end == start) ++end.col;
  typedMatch_ = std::pair{start, end};
  Pos saved = cur_;
  cur_ = Pos{line, std::min(start.col, lastCol(line))};
  char answer = 0;
  while (!answer) {
    setMessage("replace with " + rep + " (y/n/a/q/l)?");
    Code k = key();
    switch (k) {
      case 'y': case 'n': case 'a': case 'q': case 'l': answer = static_cast<char>(k); break;
      case scr::kCodeEscape:
      case ctrlCode('c'): answer = 'q'; break;
      default: break;
    }
  }
  typedMatch_.reset();
  clearMessage();
  cur_ = saved;
  return answer;
}

}  // namespace brask
