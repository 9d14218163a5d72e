#include "Qorsh/readline.h"

namespace qorsh {

LineRead readLineFrom(harbex::Reader& r) {
  LineRead out;
  auto finish = [&out] {
    if (!out.line.empty() && out.line.back() == '\r') out.line.pop_back();
    return std::move(out);
  };
  for (;;) {
    char c;
    auto n = r.read(&c, 1);
    if (!n) {
      out.error = n.error();
      return finish();
    }
    if (*n == 0) {
      out.error = harbex::makeError("end of input", harbex::ErrKind::Eof);
      return finish();
    }
    out.gotBytes = true;
    if (c == '\n') return finish();
    out.line += c;
  }
}

}  // namespace qorsh
