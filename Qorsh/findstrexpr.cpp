#include "Qorsh/findstrexpr.h"

#include <cstdio>

#include "Qorsh/text.h"

namespace qorsh {

namespace {

bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t len;
    if (decodeRune(s, i, len) < 0) return false;
    i += len;
  }
  return true;
}

// Builds an expression one source character at a time: a code point of
// UTF-8 text, or a single byte of Latin-1 text.
class ExprWriter {
 public:
  ExprWriter(std::string_view text, bool latin1) : text_(text), latin1_(latin1) {}

  bool done() const { return i_ >= text_.size(); }
  char peek() const { return text_[i_]; }
  size_t pos() const { return i_; }

  // The next character as written in the source.
  std::string_view take() {
    size_t len = 1;
    if (!latin1_) (void)decodeRune(text_, i_, len);
    std::string_view c = text_.substr(i_, len);
    i_ += len;
    return c;
  }

  // The next character, standing for itself.
  void literal() { quote(take()); }

  void meta(std::string_view text) { out_ += text; }

  // Source bytes [pos(), stop) copied as they are.
  void copyTo(size_t stop) {
    out_ += text_.substr(i_, stop - i_);
    i_ = stop;
  }

  FindstrExpr result() { return FindstrExpr{std::move(out_), latin1_}; }

 private:
  void quote(std::string_view c) {
    unsigned char b = static_cast<unsigned char>(c[0]);
    if (c.size() > 1) {
      out_ += c;  // a whole UTF-8 code point: never special
    } else if (isAsciiLetter(c[0]) || isDigit(c[0]) || c[0] == '_') {
      out_ += c;
    } else if (b < 0x20 || b >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out_ += hex;
    } else {
      out_ += '\\';
      out_ += c;
    }
  }

  std::string_view text_;
  bool latin1_;
  size_t i_ = 0;
  std::string out_;
};

}  // namespace

FindstrExpr findstrRegexp(std::string_view text) {
  ExprWriter w(text, !isValidUtf8(text));
  // Whether the last thing written can take a "*": not at the start, and
  // not right after a "*".
  bool repeatable = false;
  while (!w.done()) {
    char c = w.peek();
    switch (c) {
      case '.':
      case '^':
      case '$':
        w.meta(w.take());
        repeatable = c == '.' || c == '$' || c == '^';
        break;
      case '*':
        if (repeatable) {
          w.meta(w.take());
          repeatable = false;
        } else {
          w.literal();
          repeatable = true;
        }
        break;
      case '[': {
        size_t close = text.find(']', w.pos() + 1);
        if (close == std::string_view::npos) {
          w.literal();
        } else {
          w.copyTo(close + 1);
        }
        repeatable = true;
        break;
      }
      case '\\':
        (void)w.take();
        if (!w.done()) w.literal();
        repeatable = true;
        break;
      default:
        w.literal();
        repeatable = true;
        break;
    }
  }
  return w.result();
}

FindstrExpr findstrLiteral(std::string_view text) {
  ExprWriter w(text, !isValidUtf8(text));
  while (!w.done()) w.literal();
  return w.result();
}

}  // namespace qorsh
