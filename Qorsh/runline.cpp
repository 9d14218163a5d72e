#include "Qorsh/expand.h"
#include "Qorsh/parse.h"
#include "Qorsh/run.h"
#include "Qorsh/shell.h"

namespace qorsh {

int64_t Shell::runLine(std::string_view line) {
  cancelled = false;
  ParseResult parsed = parseLine(expandPercent(*this, line, false));
  if (!parsed.err.empty()) {
    errorln(parseErrorMessage(parsed.err));
    errorlevel = 255;
    return 255;
  }
  run(*this, parsed.node.get());
  return exited ? exitCode : errorlevel;
}

}  // namespace qorsh
