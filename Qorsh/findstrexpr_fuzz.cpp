// Fuzz target: FINDSTR's search strings as RE2 expressions. Whatever the
// string, the expression without a character class compiles, a literal one
// matches the string itself, and the matcher runs over the input taken as
// lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Qorsh/findstrexpr.h"
#include "Qorsh/linematch.h"

namespace {

bool compiles(const qorsh::FindstrExpr& e) { return qorsh::compileError(e).empty(); }

qorsh::FindstrExpr wrapped(qorsh::FindstrExpr e) {
  e.pattern = "(?i)^(?:" + e.pattern + ")$";
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.size() > 512) return 0;

  qorsh::FindstrExpr expr = qorsh::findstrRegexp(text);
  bool hasClass = text.find('[') != std::string_view::npos;
  if (!hasClass && !compiles(expr)) __builtin_trap();
  if (compiles(expr) && !compiles(wrapped(expr))) __builtin_trap();

  qorsh::FindstrExpr literal = qorsh::findstrLiteral(text);
  if (!compiles(literal) || !compiles(wrapped(literal))) __builtin_trap();
  if (text.find_first_of(".*^$[\\") == std::string_view::npos && literal.pattern != expr.pattern) {
    __builtin_trap();
  }
  if (text.find('\n') == std::string_view::npos) {
    if (!qorsh::regexpMatcher({literal})->matches(text)) __builtin_trap();
    if (!qorsh::regexpMatcher({wrapped(literal)})->matches(text)) __builtin_trap();
  }

  if (compiles(expr)) {
    std::string lines(text);
    if (lines.empty() || lines.back() != '\n') lines += '\n';
    auto m = qorsh::regexpMatcher({expr, literal});
    uint64_t number = 0;
    qorsh::selectLines(lines, *m, false, true, number, [](std::string_view, uint64_t) { return true; });
  }
  return 0;
}
