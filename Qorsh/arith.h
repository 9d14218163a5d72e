// The SET /A expression evaluator: 64-bit integers with C-like operators,
// assignments and 32-bit wrapping of sums, differences, products, left
// shifts and stored values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Harbex/result.h"

namespace qorsh {

// Where the evaluator reads and writes variables.
class ArithVars {
 public:
  virtual ~ArithVars() = default;
  virtual std::optional<std::string> get(std::string_view name) = 0;
  virtual void set(std::string_view name, std::string value) = 0;
};

inline constexpr std::string_view kMissingOperator = "Missing operator.";
inline constexpr std::string_view kMissingOperand = "Missing operand.";
inline constexpr std::string_view kInvalidNumber =
    "Invalid number.  Numeric constants are either decimal (17),\r\n"
    "hexadecimal (0x11), or octal (021).";
inline constexpr std::string_view kDivideByZero = "Divide by zero error.";

inline constexpr int64_t kArithErrorLevel = 1073750988;   // 0x400023CC
inline constexpr int64_t kDivideErrorLevel = 1073750993;  // 0x400023D1

// Evaluates a comma-separated list of expressions; the value is the last
// one's. On an error (its message one of those above; ErrKind::DivideByZero
// for a division by zero, ErrKind::Syntax for the others), assignments
// completed before it stay stored.
harbex::Result<int64_t> evalArith(std::string_view text, ArithVars& vars);

// The ERRORLEVEL for an evaluator error.
int64_t arithErrorLevel(const harbex::Error& error);

// Two's complement wrap of a 64-bit value to signed 32 bits.
int64_t wrap32(int64_t v);

}  // namespace qorsh
