// The search of the /, ?, n and N motions.
#include "Brask/editor.h"
#include "Brask/pattern.h"

namespace brask {

harbex::Result<Pattern> Editor::compilePattern(const std::string& pattern, bool ignoreCase) {
  // The cache is keyed on the resolved flag, not the one passed in, so the same text under another
  // case rule is compiled anew.
  ignoreCase = ignoresCase(pattern, ignoreCase);
  if (lastCompiled_ && lastCompiled_->text == pattern && lastCompiled_->ignoreCase == ignoreCase)
    return lastCompiled_->pattern;
  auto p = Pattern::compile(pattern, ignoreCase);
  // Only a success is kept: a bad pattern leaves the previous entry in place and gives its error
  // again each time.
  if (p) lastCompiled_ = CompiledPattern{pattern, ignoreCase, *p};
  return p;
}

std::optional<Pos> Editor::searchMotion(bool backwards, std::int64_t count, Pos from) {
  noHighlight_ = false;
  if (lastSearch_.empty()) {
    setMessage("E35: No previous regular expression", true);
    return std::nullopt;
  }
  auto pat = compilePattern(lastSearch_, opt_.ignoreCase);
  if (!pat) {
    setMessage(pat.error().message, true);
    return std::nullopt;
  }
  auto notFound = [&] {
    if (interrupted_) {
      // Given up with Ctrl-C: the cursor stays.
      interrupted_ = false;
      setMessage("Interrupted", true);
    } else {
      setMessage("E486: Pattern not found: " + lastSearch_, true);
    }
    return std::nullopt;
  };
  if (count > 1) {
    std::int64_t total = 0;
    text_.forEach(0, text_.size(), [&](const Line& l, LineId) {
      total += static_cast<std::int64_t>(pat->matchesIn(l).size());
      return !interruptRequested();
    });
    // An interrupted walk leaves a partial total, which must not be used to reduce the count.
    if (total == 0 || interrupted_) return notFound();
    // Whole rounds of the buffer end where they began, so they are dropped: with 3 matches, a
    // count of 7 becomes 6 % 3 + 1 = 1, and 3 stays 3.
    count = (count - 1) % total + 1;
  }
  Pos at = from;
  bool wrapped = false;
  for (std::int64_t i = 0; i < count; ++i) {
    auto f = backwards ? pat->searchBack(text_, at.line, at.col, &stop_) : pat->searchFwd(text_, at.line, at.col, &stop_);
    if (!f) return notFound();
    // One wrap in any step is enough for the message after the loop.
    wrapped = wrapped || f->wrapped;
    at = Pos{f->line, f->col};
  }
  if (wrapped)
    setMessage(backwards ? "search hit TOP, continuing at BOTTOM" : "search hit BOTTOM, continuing at TOP");
  return at;
}

}  // namespace brask
