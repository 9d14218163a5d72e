#include "Qorsh/arith.h"

#include <array>

#include "Qorsh/text.h"

namespace qorsh {

int64_t wrap32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int64_t arithErrorLevel(const harbex::Error& error) {
  return error.is(harbex::ErrKind::DivideByZero) ? kDivideErrorLevel : kArithErrorLevel;
}

namespace {

// Matching order: the first token that matches wins, so longer ones first.
constexpr std::array<std::string_view, 26> kTokens = {
    "<<=", ">>=", "*=", "/=", "%=", "+=", "-=", "&=", "^=", "|=", "<<", ">>", "(",
    ")",   "!",   "~",  "-",  "*",  "/",  "%",  "+",  "&",  "^",  "|",  "=",  ","};

constexpr std::array<std::array<std::string_view, 3>, 6> kLevels = {{
    {"|"},
    {"^"},
    {"&"},
    {"<<", ">>"},
    {"+", "-"},
    {"*", "/", "%"},
}};

// Nesting of parentheses, unary operators and chained assignments beyond
// this is reported as a missing operand rather than run off the stack.
constexpr int kMaxDepth = 512;

// Names run up to a blank, an operator character, a parenthesis, a comma or
// a double quote, so "a[1]", "arr.len" and "x#2" are names. (Numbers are
// runs of the same characters that begin with a digit.)
bool isNameChar(char c) {
  static constexpr std::string_view kEnds = " \t<>*/%+-&^|=!~(),\"";
  return kEnds.find(c) == std::string_view::npos;
}

int64_t negate(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

class Arith {
 public:
  Arith(std::string_view text, ArithVars& vars) : text_(text), vars_(vars) {}

  harbex::Result<int64_t> run() {
    int64_t v = 0;
    for (;;) {
      v = assign();
      if (failed()) break;
      skipBlanks();
      if (atEnd()) break;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      fail(kMissingOperator);
      break;
    }
    if (failed()) {
      return harbex::makeError(std::string(err_), err_ == kDivideByZero ? harbex::ErrKind::DivideByZero
                                                                        : harbex::ErrKind::Syntax);
    }
    return v;
  }

 private:
  bool failed() const { return !err_.empty(); }
  bool atEnd() const { return pos_ >= text_.size(); }
  void fail(std::string_view message) {
    if (!failed()) err_ = message;
  }
  void skipBlanks() {
    while (!atEnd() && isBlank(text_[pos_])) ++pos_;
  }

  // The operator token at the current position, or empty: the first of
  // kTokens that the text starts with, found by its first character.
  std::string_view token() const {
    if (atEnd()) return {};
    char c = text_[pos_];
    char d = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    switch (c) {
      case '<':
      case '>':
        if (d != c) return {};
        if (pos_ + 2 < text_.size() && text_[pos_ + 2] == '=') return c == '<' ? kTokens[0] : kTokens[1];
        return c == '<' ? kTokens[10] : kTokens[11];
      case '*': case '/': case '%': case '+': case '-': case '&': case '^': case '|':
        return d == '=' ? assignToken(c) : plainToken(c);
      case '(': case ')': case '!': case '~': case '=': case ',':
        return plainToken(c);
      default:
        return {};
    }
  }

  // The tokens of kTokens for one character and for it followed by "=".
  static std::string_view plainToken(char c) {
    for (size_t i = 12; i < kTokens.size(); ++i)
      if (kTokens[i][0] == c) return kTokens[i];
    return {};
  }
  static std::string_view assignToken(char c) {
    for (size_t i = 2; i < 10; ++i)
      if (kTokens[i][0] == c) return kTokens[i];
    return {};
  }

  std::string_view name() {
    skipBlanks();
    size_t start = pos_;
    if (atEnd() || isDigit(text_[pos_])) return {};
    while (!atEnd() && isNameChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  int64_t value(std::string_view n) {
    auto v = vars_.get(n);
    if (!v) return 0;
    return parseNumber(trimBlanks(*v)).valueOr(0);
  }

  int64_t assign() {
    if (failed()) return 0;
    if (++depth_ > kMaxDepth) {
      fail(kMissingOperand);
      --depth_;
      return 0;
    }
    int64_t r = assignAt();
    --depth_;
    return r;
  }

  int64_t assignAt() {
    skipBlanks();
    size_t mark = pos_;
    std::string_view n = name();
    if (!n.empty()) {
      skipBlanks();
      std::string_view t = token();
      if (!t.empty() && t.back() == '=') {
        pos_ += t.size();
        int64_t rhs = assign();
        if (failed()) return 0;
        if (t.size() > 1) {
          rhs = binop(t.substr(0, t.size() - 1), value(n), rhs);
          if (failed()) return 0;
        }
        int64_t v = wrap32(rhs);
        vars_.set(n, std::to_string(v));
        return v;
      }
    }
    pos_ = mark;
    return binary(0);
  }

  // The operators of kLevels[level] and of every tighter level, left to
  // right, each applied once its right operand is read (precedence
  // climbing: one look at the operator per operand instead of one per level).
  int64_t binary(int level) {
    int64_t left = unary();
    while (!failed()) {
      skipBlanks();
      std::string_view t = token();
      int at = levelOf(t);
      if (at < level) break;
      pos_ += t.size();
      int64_t right = binary(at + 1);
      left = binop(t, left, right);
    }
    return failed() ? 0 : left;
  }

  // The level of a binary operator, or -1 for any other token.
  static int levelOf(std::string_view t) {
    if (t.empty()) return -1;
    for (int level = 0; level < static_cast<int>(kLevels.size()); ++level)
      for (auto op : kLevels[level])
        if (!op.empty() && op == t) return level;
    return -1;
  }

  int64_t binop(std::string_view op, int64_t a, int64_t b) {
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    if (op == "&") return a & b;
    if (op == "+") return wrap32(static_cast<int64_t>(ua + ub));
    if (op == "-") return wrap32(static_cast<int64_t>(ua - ub));
    if (op == "*") return wrap32(static_cast<int64_t>(ua * ub));
    if (op == "<<") return wrap32(static_cast<int64_t>(ua << (ub & 31)));
    if (op == ">>") return a >> (ub & 31);
    if (op == "/" || op == "%") {
      if (b == 0) {
        err_ = kDivideByZero;  // replaces an error from the right operand
        return 0;
      }
      if (b == -1) return op == "/" ? negate(a) : 0;
      return op == "/" ? a / b : a % b;
    }
    return 0;
  }

  int64_t unary() {
    if (failed()) return 0;
    if (++depth_ > kMaxDepth) {
      fail(kMissingOperand);
      --depth_;
      return 0;
    }
    int64_t r = unaryAt();
    --depth_;
    return failed() ? 0 : r;
  }

  int64_t unaryAt() {
    skipBlanks();
    std::string_view t = token();
    if (t == "!" || t == "-" || t == "~" || t == "+") {
      pos_ += 1;
      int64_t v = unary();
      if (t == "!") return v == 0 ? 1 : 0;
      if (t == "-") return negate(v);
      if (t == "~") return ~v;
      return v;
    }
    if (t == "(") {
      ++pos_;
      int64_t v = assign();
      for (;;) {
        skipBlanks();
        if (failed() || atEnd() || text_[pos_] != ',') break;
        ++pos_;
        v = assign();
      }
      if (!failed() && !atEnd() && text_[pos_] == ')') {
        ++pos_;
        return v;
      }
      fail(kMissingOperand);
      return 0;
    }
    skipBlanks();
    if (atEnd()) {
      fail(kMissingOperand);
      return 0;
    }
    if (!isDigit(text_[pos_])) {
      std::string_view n = name();
      if (n.empty()) {
        fail(kMissingOperand);
        return 0;
      }
      return value(n);
    }
    size_t start = pos_;
    while (!atEnd() && isNameChar(text_[pos_])) ++pos_;
    auto v = parseNumber(text_.substr(start, pos_ - start));
    if (!v) {
      fail(kInvalidNumber);
      return 0;
    }
    return *v;
  }

  std::string_view text_;
  ArithVars& vars_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string err_;
};

}  // namespace

harbex::Result<int64_t> evalArith(std::string_view text, ArithVars& vars) {
  return Arith(text, vars).run();
}

}  // namespace qorsh
