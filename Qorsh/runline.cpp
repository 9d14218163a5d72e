#include <new>

#include "Qorsh/expand.h"
#include "Qorsh/parse.h"
#include "Qorsh/run.h"
#include "Qorsh/shell.h"

namespace qorsh {

LineTree parseCached(Shell& sh, std::string_view text, const MoreLines& more) {
  if (std::shared_ptr<const Node> kept = sh.parsed.find(text)) return {std::move(kept), {}};
  bool fetched = false;
  MoreLines counted;
  if (more) {
    counted = [&more, &fetched]() {
      fetched = true;
      return more();
    };
  }
  ParseResult parsed = parseLine(text, counted);
  if (parsed.error) return {nullptr, std::move(parsed.error)};
  std::shared_ptr<const Node> node = std::move(parsed.node);
  // A block that took further lines is not this text's tree alone.
  if (!fetched) sh.parsed.add(text, node);
  return {std::move(node), {}};
}

void reportParseError(Shell& sh, const ParseError& error) {
  sh.errorln(error.message());
  sh.errorlevel = 255;
}

int64_t Shell::runLine(std::string_view line) {
  cancelled = false;
  // A line whose expansion or parse runs out of memory fails as a whole.
  try {
    LineTree tree = parseCached(*this, expandPercent(*this, line, false));
    if (tree.error) {
      reportParseError(*this, *tree.error);
      return 255;
    }
    run(*this, tree.node.get());
  } catch (const std::bad_alloc&) {
    notEnoughMemory();
  }
  return exitState.exited ? exitState.code : errorlevel;
}

}  // namespace qorsh
