/*
 * Expands a parameter string by running it as a small stack program. run() copies plain text,
 * drops closed delays and hands each % to percent(), which works on a stack of 64-bit integers,
 * appends to the output and sets where reading goes on. Widths, flags and precisions pass through
 * formatted() to formatValue(), and conditions jump ahead with skip(). All state lives in a
 * Machine made for one call. Malformed input raises no error: an empty stack pops 0 and unknown
 * operations are dropped.
 */
#include "Harbex/term/tparm.h"

#include <array>
#include <cstdio>
#include <limits>
#include <optional>

namespace harbex::term {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr i64 kMax = std::numeric_limits<i64>::max();
constexpr i64 kMin = std::numeric_limits<i64>::min();

// Arithmetic on the stack wraps around at 64 bits, as the hardware does,
// instead of overflowing.
i64 wrap(u64 v) { return static_cast<i64>(v); }

i64 divide(i64 a, i64 b) {
  if (b == 0) return 0;
  // The smallest value divided by -1 does not fit in 64 bits and would be undefined; negating it
  // unsigned gives the smallest value again.
  if (b == -1) return wrap(0 - static_cast<u64>(a));
  return a / b;
}

i64 remainder(i64 a, i64 b) {
  // The remainder by -1 is 0 for every number, and computing it for the smallest one would be
  // undefined.
  if (b == 0 || b == -1) return 0;
  return a % b;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits; a value too large for 64 bits stops at the largest (or,
// negative, the smallest) one.
i64 saturating(std::string_view digits, bool negative) {
  u64 v = 0;
  // The negative side reaches one further, to 2^63, which the unsigned negation at the end turns
  // into kMin.
  const u64 limit = negative ? static_cast<u64>(kMax) + 1 : static_cast<u64>(kMax);
  for (char c : digits) {
    u64 d = static_cast<u64>(c - '0');
    // Tested before multiplying, so v never passes the limit. With v at 922337203685477580 and the
    // positive limit, a 7 still fits and an 8 saturates.
    if (v > (limit - d) / 10) return negative ? kMin : kMax;
    v = v * 10 + d;
  }
  return negative ? wrap(0 - v) : static_cast<i64>(v);
}

// %[:][flags][width][.precision]conversion, already split up.
struct Format {
  std::string flags;
  // A view into the parameter string, as is the precision. A zero fill stays part of it: %03d has
  // the width "03", and that zero counts towards the three digits.
  std::string_view width;
  std::string_view precision;
  // Tells %.d from %d: printf reads a dot without digits as precision 0.
  bool hasPrecision = false;
  char conversion = 0;
};

// Writes one value as printf would with the format; nothing when the width
// or precision has more than three digits.
void formatValue(const Format& f, i64 number, std::string& out) {
  // The limit also bounds the output: at most 999 columns or digits, plus a sign or prefix, fit in
  // the buffer below.
  if (f.width.size() > 3 || f.precision.size() > 3) return;
  // Only the flags that mean something for the conversion reach printf ("#"
  // with %d, or a zero fill with %s, are undefined there).
  std::string format = "%";
  for (char flag : f.flags) {
    bool fits = flag == '-' || (flag == '#' && f.conversion != 'd' && f.conversion != 's') ||
                ((flag == '+' || flag == ' ') && f.conversion == 'd');
    if (fits) format += flag;
  }
  std::string_view width = f.width;
  // For numbers the leading zero asks printf for a zero fill; for text it is removed, so %05s pads
  // 120 with two spaces.
  if (f.conversion == 's') {
    while (width.starts_with('0')) width.remove_prefix(1);
  }
  format += width;
  if (f.hasPrecision) format += "." + std::string(f.precision);
  int n = 0;
  std::array<char, 2200> buf;
  if (f.conversion == 's') {
    std::string text = std::to_string(number);
    format += "s";
    // The first call measures and the second writes, with one byte more for the terminating NUL.
    n = std::snprintf(nullptr, 0, format.c_str(), text.c_str());
    if (n <= 0) return;
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format.c_str(), text.c_str());
    s.resize(static_cast<size_t>(n));
    out += s;
    return;
  }
  if (f.conversion == 'd') {
    format += "lld";
    n = std::snprintf(buf.data(), buf.size(), format.c_str(), static_cast<long long>(number));
  } else {
    format += "ll";
    format += f.conversion;
    n = std::snprintf(buf.data(), buf.size(), format.c_str(),
                      static_cast<unsigned long long>(static_cast<u64>(number)));
  }
  if (n > 0) out.append(buf.data(), std::min(static_cast<size_t>(n), buf.size() - 1));
}

class Machine {
 public:
  Machine(std::string_view format, const std::vector<i64>& params) : f_(format) {
    for (size_t i = 0; i < params.size() && i < params_.size(); i++) params_[i] = params[i];
  }

  std::string run() {
    while (at_ < f_.size()) {
      char c = f_[at_];
      if (c == '%') {
        percent();
      } else if (c == '$' && at_ + 1 < f_.size() && f_[at_ + 1] == '<' &&
                 f_.find('>', at_ + 2) != std::string_view::npos) {
        // The condition has already found the ">", so this search succeeds: in "a$<5>b" reading
        // goes on at the b. An unclosed "$<" is copied as text.
        at_ = f_.find('>', at_ + 2) + 1;  // a delay: terminals today need none
      } else {
        out_ += c;
        at_++;
      }
    }
    return std::move(out_);
  }

 private:
  // Only numbers reach the stack: the parameters, constants and variables
  // are all integers, and %s writes one in decimal.
  i64 pop() {
    if (stack_.empty()) return 0;
    i64 v = stack_.back();
    stack_.pop_back();
    return v;
  }
  void push(i64 n) { stack_.push_back(n); }

  // Past the end this gives NUL, which matches no operation or digit, so callers can look ahead
  // without checking the length.
  char peek(size_t i) const { return i < f_.size() ? f_[i] : '\0'; }

  static std::optional<size_t> variable(char c) {
    // Small letters take slots 0 to 25 and capitals 26 to 51, filling vars_ exactly; C is slot 28.
    if (c >= 'a' && c <= 'z') return static_cast<size_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<size_t>(26 + c - 'A');
    return std::nullopt;
  }

  // One %-operation starting at at_.
  void percent() {
    char op = peek(at_ + 1);
    // Where reading goes on by default, just after the operation's letter; cases with an operand
    // move it further.
    size_t next = at_ + 2;
    switch (op) {
      case '%': out_ += '%'; break;
      case 'c': out_ += static_cast<char>(pop() & 0xff); break;
      case 's': out_ += std::to_string(pop()); break;
      case 'd': case 'o': case 'x': case 'X': {
        Format fmt;
        fmt.conversion = op;
        formatValue(fmt, pop(), out_);
        break;
      }
      // Minus and plus are missing here because %- and %+ are arithmetic; as flags they need the
      // colon.
      case ':': case '#': case ' ': case '.':
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        next = formatted();
        break;
      case 'p':
        // A character other than 1 to 9 is still consumed, but nothing is pushed.
        if (peek(at_ + 2) >= '1' && peek(at_ + 2) <= '9') {
          push(params_[static_cast<size_t>(peek(at_ + 2) - '1')]);
        }
        next = std::min(at_ + 3, f_.size());
        break;
      case 'P':
        // With a bad name nothing is popped, so the value stays on the stack.
        if (auto v = variable(peek(at_ + 2))) vars_[*v] = pop();
        next = std::min(at_ + 3, f_.size());
        break;
      case 'g':
        if (auto v = variable(peek(at_ + 2))) push(vars_[*v]);
        next = std::min(at_ + 3, f_.size());
        break;
      case '\'':
        push(static_cast<unsigned char>(peek(at_ + 2)));
        next = std::min(at_ + 3, f_.size());
        if (peek(next) == '\'') next++;
        break;
      case '{': {
        size_t end = next;
        bool negative = peek(end) == '-';
        if (negative) end++;
        size_t digits = end;
        while (isDigit(peek(end))) end++;
        // Without digits this pushes 0. A missing brace is tolerated, and reading goes on at the
        // first character that is not a digit.
        push(saturating(f_.substr(digits, end - digits), negative));
        next = peek(end) == '}' ? end + 1 : end;
        break;
      }
      case 'l': push(static_cast<i64>(std::to_string(pop()).size())); break;
      case '+': case '-': case '*': case '/': case 'm':
      case '&': case '|': case '^': case '=': case '<': case '>': case 'A': case 'O': {
        // The right operand was pushed last and comes off first: %{7}%{2}%- is 7 - 2.
        i64 b = pop();
        i64 a = pop();
        push(binary(op, a, b));
        break;
      }
      case '!': push(pop() == 0 ? 1 : 0); break;
      case '~': push(~pop()); break;
      case 'i':
        // This changes the parameters, not the stack, so values pushed earlier keep their old
        // numbers.
        params_[0] = wrap(static_cast<u64>(params_[0]) + 1);
        params_[1] = wrap(static_cast<u64>(params_[1]) + 1);
        break;
      // These do nothing when reached; they matter to skip(), which counts them to find the end of
      // a branch.
      case '?': case ';': break;
      case 't':
        // A zero jumps to the else part, or past the end if there is none; any other value runs
        // straight on.
        if (pop() == 0) next = skip(next, true);
        break;
      // Reaching %e while running means that the branch before it was taken, so the rest up to the
      // matching %; is passed over.
      case 'e': next = skip(next, false); break;
      default:
        // Any other character (or none) after % is dropped with it.
        next = std::min(next, f_.size());
        break;
    }
    at_ = next;
  }

  static i64 binary(char op, i64 a, i64 b) {
    u64 ua = static_cast<u64>(a), ub = static_cast<u64>(b);
    switch (op) {
      case '+': return wrap(ua + ub);
      case '-': return wrap(ua - ub);
      case '*': return wrap(ua * ub);
      case '/': return divide(a, b);
      case 'm': return remainder(a, b);
      case '&': return a & b;
      case '|': return a | b;
      case '^': return a ^ b;
      case '=': return a == b;
      case '<': return a < b;
      case '>': return a > b;
      case 'A': return a != 0 && b != 0;
      case 'O': return a != 0 || b != 0;
    }
    return 0;
  }

  // %[:][-+# ][digits][.digits](d|o|x|X|s); returns where the text goes on.
  // Anything else drops what was read.
  size_t formatted() {
    size_t i = at_ + 1;
    Format fmt;
    bool colon = peek(i) == ':';
    if (colon) i++;
    while (peek(i) == '#' || peek(i) == ' ' || (colon && (peek(i) == '-' || peek(i) == '+'))) {
      // Each flag is kept once, so repeats do not lengthen the printf format.
      if (fmt.flags.find(peek(i)) == std::string::npos) fmt.flags += peek(i);
      i++;
    }
    size_t w = i;
    while (isDigit(peek(i))) i++;
    fmt.width = f_.substr(w, i - w);
    if (peek(i) == '.') {
      fmt.hasPrecision = true;
      size_t p = ++i;
      while (isDigit(peek(i))) i++;
      fmt.precision = f_.substr(p, i - p);
    }
    char conv = peek(i);
    // Any other character is consumed without popping: %3zX drops "%3z" and leaves the X as text.
    if (conv == 'd' || conv == 'o' || conv == 'x' || conv == 'X' || conv == 's') {
      fmt.conversion = conv;
      formatValue(fmt, pop(), out_);
    }
    return std::min(i + 1, f_.size());
  }

  // From just after %t (toElse) or %e: the position after the %e or %; that
  // ends the branch, counting nested %? ... %;.
  size_t skip(size_t i, bool toElse) const {
    int depth = 0;
    while (i < f_.size()) {
      if (f_[i] != '%' || i + 1 >= f_.size()) {
        i++;
        continue;
      }
      char op = f_[i + 1];
      if (op == '?') {
        depth++;
      } else if (op == ';') {
        if (depth == 0) return i + 2;
        // This closes an inner condition; its %e was ignored because depth was above 0.
        depth--;
      } else if (op == 'e' && toElse && depth == 0) {
        return i + 2;
      }
      // Both characters are passed together, so that in "%%e" the second percent sign is not taken
      // for the start of %e.
      i += 2;
    }
    return i;
  }

  std::string_view f_;
  size_t at_ = 0;
  std::string out_;
  std::vector<i64> stack_;
  std::array<i64, 9> params_{};
  std::array<i64, 52> vars_{};
};

}  // namespace

std::string tparm(std::string_view format, const std::vector<std::int64_t>& params) {
  return Machine(format, params).run();
}

}  // namespace harbex::term
