#include "Qorsh/readline.h"

#include <algorithm>

namespace qorsh {

LineRead readLineFrom(harbex::Reader& r, size_t maxLine) {
  LineRead out;
  auto finish = [&out] {
    if (!out.line.empty() && out.line.back() == '\r') out.line.pop_back();
    return std::move(out);
  };
  char buf[64 * 1024];
  for (;;) {
    // A line may end in CR LF with maxLine bytes before them: a CR just
    // past the limit waits for the byte after it.
    bool crAtLimit = out.line.size() == maxLine + 1 && out.line.back() == '\r';
    if (out.line.size() > maxLine && !crAtLimit) {
      out.tooLong = true;
      out.error = harbex::makeError(std::string(kLineTooLong));
      return out;
    }
    size_t room = crAtLimit ? 1 : maxLine - out.line.size() + 1;
    auto n = r.readThrough(buf, std::min(sizeof buf, room), '\n');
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

harbex::Result<std::string> readLines(harbex::Reader& r, size_t maxLine) {
  std::string out;
  size_t lineStart = 0;  // where the line being read began in out
  char buf[64 * 1024];
  for (;;) {
    auto n = r.read(buf, sizeof buf);
    if (!n) return n.error();
    if (*n == 0) return out;
    size_t from = out.size();
    out.append(buf, *n);
    // A line may end in CR LF with maxLine bytes before them.
    for (;;) {
      size_t lf = out.find('\n', from);
      size_t end = lf == std::string::npos ? out.size() : lf;
      if (end - lineStart > maxLine + 1 ||
          (end - lineStart == maxLine + 1 && (lf == std::string::npos || out[end - 1] != '\r'))) {
        return harbex::makeError(std::string(kLineTooLong));
      }
      if (lf == std::string::npos) break;
      lineStart = from = lf + 1;
    }
  }
}

}  // namespace qorsh
