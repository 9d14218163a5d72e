/*
 * Checks evalArith from the outside: the expression text goes in, and the value or error and the
 * variables left behind are compared. Table rows each get a new MapVars, so no row sees another's
 * assignments, while tests that keep one map across calls rely on what earlier expressions stored.
 * A row streams its expression into the failure message, since the loop's source line alone would
 * not tell which one broke.
 */
#include "Qorsh/arith.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Qorsh/text.h"

namespace qorsh {
namespace {

// Stores variables under upper-cased names, so x and X are one entry and results are looked up as
// "X". The map is public so that a test can plant raw text or read a result without passing
// through get and set.
class MapVars : public ArithVars {
 public:
  std::optional<std::string> get(std::string_view name) override {
    auto it = vars.find(upper(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  void set(std::string_view name, std::string value) override { vars[upper(name)] = value; }
  std::map<std::string, std::string> vars;
};

struct Case {
  const char* expr;
  int64_t want;
};

TEST(ArithTest, Values) {
  // In 1|2^3&2 the & goes first and gives 2, then 2^2 is 0 and 1|0 is 1. Shift counts act modulo
  // 32: 33 shifts by 1, -1 by 31, and 32 by 0, which leaves 0x100000000 whole because >> does not
  // cut its operand to 32 bits.
  const Case cases[] = {
      // levels and grouping
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-4-3", 3},
      {"2*3%4", 2},
      {"1|2^3&2", 1 | (2 ^ (3 & 2))},
      {"1+1<<2", 8},
      {"1<<2+1", 8},
      {"6&3|8", 10},
      // unary
      {"!0", 1},
      {"!5", 0},
      {"~0", -1},
      {"-(-3)", 3},
      {"+4", 4},
      {"- - 2", 2},
      {"!!7", 1},
      // bases
      {"0x10 + 010", 24},
      {"0X1f", 31},
      {"0", 0},
      {"017", 15},
      // division and remainder
      {"-7/2", -3},
      {"-7%2", -1},
      {"7%-2", 1},
      {"5/-1", -5},
      {"5%-1", 0},
      // wrapping of + - * << and not of the rest
      {"2147483647+1", -2147483648LL},
      {"-2147483648-1", 2147483647},
      {"65536*65536", 0},
      {"3000000000", 3000000000LL},
      {"-3000000000", -3000000000LL},
      {"1<<33", 2},
      {"1<<31", -2147483648LL},
      {"1<<-1", -2147483648LL},
      {"-8>>1", -4},
      {"0x100000000>>32", 0x100000000LL},
      {"~0x7fffffffffffffff", INT64_MIN},
      {"~0x7fffffffffffffff/-1", INT64_MIN},
      {"~0x7fffffffffffffff%-1", 0},
      {"-~0x7fffffffffffffff", INT64_MIN},
      // lists and parentheses
      {"(1,2)", 2},
      {"1,2,3", 3},
      {" ( 1 + 2 ) ", 3},
      {"\t1\t+\t2", 3},
      // undefined names are 0
      {"nothing+1", 1},
  };
  for (const auto& c : cases) {
    MapVars vars;
    auto r = evalArith(c.expr, vars);
    // Must come before *r, which needs a value; a failing row ends the whole test, so later rows
    // do not run.
    ASSERT_TRUE(r.ok()) << c.expr << ": " << r.error().message;
    EXPECT_EQ(*r, c.want) << c.expr;
  }
}

TEST(ArithTest, Errors) {
  const struct {
    const char* expr;
    std::string_view msg;
  } cases[] = {
      {"", kMissingOperand},
      {"   ", kMissingOperand},
      {"(1", kMissingOperand},
      {"1+", kMissingOperand},
      {"1 2", kMissingOperator},
      {"1)", kMissingOperator},
      {"a<2", kMissingOperator},
      {"*3", kMissingOperand},
      {"-=1", kMissingOperand},
      {"08", kInvalidNumber},
      {"1a", kInvalidNumber},
      {"0x", kInvalidNumber},
      {"99999999999999999999", kInvalidNumber},
      {"1/0", kDivideByZero},
      {"1%0", kDivideByZero},
      {"1/(", kDivideByZero},  // the divisor's error gives way to the division's
      {"1+(", kMissingOperand},
  };
  for (const auto& c : cases) {
    MapVars vars;
    auto r = evalArith(c.expr, vars);
    ASSERT_FALSE(r.ok()) << c.expr;
    EXPECT_EQ(r.error().message, c.msg) << c.expr;
    // The message decides the other two expectations: division by zero has its own kind and level,
    // while the other rows share Syntax and a single level.
    bool divide = c.msg == kDivideByZero;
    EXPECT_EQ(r.error().kind, divide ? harbex::ErrKind::DivideByZero : harbex::ErrKind::Syntax)
        << c.expr;
    EXPECT_EQ(arithErrorLevel(r.error()), divide ? 1073750993 : 1073750988) << c.expr;
  }
}

// Short chains such as !!7 and a=b=3 are valid, so for those prefixes it is the depth that is
// refused, with the same message as a missing operand.
TEST(ArithTest, DeepNestingIsAnErrorNotACrash) {
  for (std::string prefix : {"(", "-", "!", "~", "a="}) {
    std::string expr;
    for (int i = 0; i < 100000; ++i) expr += prefix;
    expr += "1";
    MapVars vars;
    auto r = evalArith(expr, vars);
    ASSERT_FALSE(r.ok()) << prefix;
    EXPECT_EQ(r.error().message, kMissingOperand) << prefix;
  }
  MapVars vars;
  // A hundred levels must still work, which keeps the depth limit from being set too low.
  std::string ok = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(*evalArith(ok, vars), 1);
}

TEST(ArithTest, Assignments) {
  // One map serves the whole sequence: x+=1 gives 6 only because the first expression left X at 5.
  MapVars vars;
  EXPECT_EQ(*evalArith("x=5, y=x*2", vars), 10);
  EXPECT_EQ(vars.vars["X"], "5");
  EXPECT_EQ(vars.vars["Y"], "10");
  EXPECT_EQ(*evalArith("x+=1", vars), 6);
  EXPECT_EQ(*evalArith("a=b=3", vars), 3);
  EXPECT_EQ(vars.vars["A"], "3");
  EXPECT_EQ(vars.vars["B"], "3");
  // Assignment wraps to 32 bits, unlike a plain number: 3000000000 - 4294967296 = -1294967296,
  // both as result and as stored text.
  EXPECT_EQ(*evalArith("z=3000000000", vars), -1294967296);
  EXPECT_EQ(vars.vars["Z"], "-1294967296");
  EXPECT_EQ(*evalArith("y=undefinedname+1", vars), 1);

  const struct {
    const char* expr;
    const char* var;
    const char* want;
  } compound[] = {
      {"v=7, v*=3", "V", "21"},   {"v=7, v/=2", "V", "3"},    {"v=7, v%=4", "V", "3"},
      {"v=7, v-=9", "V", "-2"},   {"v=6, v&=3", "V", "2"},    {"v=6, v^=3", "V", "5"},
      {"v=6, v|=9", "V", "15"},   {"v=1, v<<=4", "V", "16"},  {"v=-16, v>>=2", "V", "-4"},
      {"v=2147483647, v+=1", "V", "-2147483648"},
      {"v = 2 , w = v + 1", "W", "3"},
      {"v=(w=4)+1", "W", "4"},
      {"$x.y_1=9", "$X.Y_1", "9"},
      // Anything but blanks, operators, parentheses, commas and quotes: arrays.
      {"a[1]=5, t=a[1]*2", "T", "10"},
      {"arr.len=3, n=arr.len+arr.len", "N", "6"},
      {"k#2:x=4", "K#2:X", "4"},
      {"p=5, q=p-1", "Q", "4"},
  };
  for (const auto& c : compound) {
    MapVars vars2;
    auto r = evalArith(c.expr, vars2);
    ASSERT_TRUE(r.ok()) << c.expr << ": " << r.error().message;
    // A name that was never stored reads as empty text here, so the row fails without a crash.
    EXPECT_EQ(vars2.vars[c.var], c.want) << c.expr;
  }
}

TEST(ArithTest, VariableValues) {
  MapVars vars;
  vars.vars["HEX"] = " 0x10 ";
  vars.vars["NEG"] = "-5";
  vars.vars["WORD"] = "abc";
  // Stored text is read as a number, blanks and base prefix included: 16 + -5 = 11. Text that is
  // no number counts as 0.
  EXPECT_EQ(*evalArith("hex+neg", vars), 11);
  EXPECT_EQ(*evalArith("word+1", vars), 1);
}

TEST(ArithTest, FailureKeepsEarlierAssignments) {
  MapVars vars;
  EXPECT_FALSE(evalArith("a=1, b=2/0, c=3", vars).ok());
  EXPECT_EQ(vars.vars["A"], "1");
  // Uses count because operator[] would itself create the entry whose absence is being checked.
  EXPECT_EQ(vars.vars.count("B"), 0u);
  EXPECT_EQ(vars.vars.count("C"), 0u);
}

}  // namespace
}  // namespace qorsh
