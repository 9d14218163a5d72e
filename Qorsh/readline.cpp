/*
 * Gathers a line from repeated reads, each of which stops at a line feed at the latest, so the
 * first chunk ending in one completes the line.
 */
#include "Qorsh/readline.h"

namespace qorsh {

LineRead readLineFrom(harbex::Reader& r) {
  LineRead out;
  auto finish = [&out] {
    // Also runs when the input ends or fails: "a\r" without a line feed gives "a".
    if (!out.line.empty() && out.line.back() == '\r') out.line.pop_back();
    return std::move(out);
  };
  char buf[64 * 1024];
  for (;;) {
    auto n = r.readThrough(buf, sizeof buf, '\n');
    if (!n) {
      out.error = n.error();
      return finish();
    }
    if (*n == 0) {
      out.error = harbex::makeError("end of input", harbex::ErrKind::Eof);
      return finish();
    }
    out.gotBytes = true;
    if (buf[*n - 1] == '\n') {
      out.line.append(buf, *n - 1);
      return finish();
    }
    out.line.append(buf, *n);
  }
}

}  // namespace qorsh
