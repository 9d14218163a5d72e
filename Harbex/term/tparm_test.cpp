/*
 * Runs tparm() over tables of a format, its parameters and the text wanted. The tables cover the
 * built-in description's strings, output formats, the stack with its variables and constants,
 * 64-bit arithmetic, and conditions. Many entries are malformed on purpose and fix what is written
 * for them, so a change in that tolerance shows here.
 */
#include "Harbex/term/tparm.h"

#include <gtest/gtest.h>

#include "Harbex/term/terminfo.h"

namespace harbex::term {
namespace {

struct Case {
  std::string format;
  std::vector<std::int64_t> params;
  std::string want;
};

void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // PrintToString shows the format with its escape characters made readable, which tells the
    // failing entry from the others.
    EXPECT_EQ(tparm(c.format, c.params), c.want) << testing::PrintToString(c.format);
  }
}

TEST(TParmTest, TheDescriptionsStrings) {
  Terminfo ti = ansiTerminfo();
  // The cursor parameters count from 0 and the terminal counts from 1, so {4, 9} must give 5;10.
  // For the background, 15 is the last colour of the short form (15 - 8 = 7, hence 107) and 16 the
  // first of the long one.
  expectAll({
      {ti.stringOf("cup"), {4, 9}, "\x1b[5;10H"},
      {ti.stringOf("cup"), {0, 0}, "\x1b[1;1H"},
      {ti.stringOf("setaf"), {3}, "\x1b[33m"},
      {ti.stringOf("setaf"), {12}, "\x1b[94m"},
      {ti.stringOf("setaf"), {200}, "\x1b[38;5;200m"},
      {ti.stringOf("setab"), {0}, "\x1b[40m"},
      {ti.stringOf("setab"), {15}, "\x1b[107m"},
      {ti.stringOf("setab"), {16}, "\x1b[48;5;16m"},
  });
}

TEST(TParmTest, OutputAndParameters) {
  // The low byte of 0x142 is 0x42, the letter B. %i raises the first two parameters and leaves the
  // third, so {1, 2, 3} gives 2;3;3.
  expectAll({
      {"plain text", {}, "plain text"},
      {"%%", {}, "%"},
      {"%p1%d", {}, "0"},  // missing parameters are 0
      {"%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "9"},
      {"%p1%c%p2%c", {65, 0x142}, "AB"},  // the low byte
      {"%p1%s", {-42}, "-42"},
      {"%p1%o %p1%x %p1%X", {255}, "377 ff FF"},
      {"%p1%x", {-1}, "ffffffffffffffff"},
      {"%p1%3d|%p1%:-3d|%p1%03d|%p1%.2d", {7}, "  7|7  |007|07"},
      {"%p1%:+d %p1% d %p1%#x %p1%#o", {10}, "+10  10 0xa 012"},
      {"%p1%5s|%p1%:-5s|%p1%05s", {120}, "  120|120  |  120"},
      {"%p1%.2s", {12345}, "12"},
      {"[%p1%1000d]", {5}, "[]"},  // more than three digits write nothing
      {"[%p1%.1000d]", {5}, "[]"},
      {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
      {"%p1%z%d", {5}, "5"},  // an unknown operation drops the % and its letter
      {"%p1%3zX", {5}, "X"},
      {"%", {}, ""},
      {"a$<5>b$<20/*>c", {}, "abc"},  // delays
      {"a$<5", {}, "a$<5"},
  });
}

TEST(TParmTest, StackVariablesAndConstants) {
  // Several entries run two results together: "973" is the code 97 of the letter a followed by 3,
  // the length of "-12". In the variable entry 10 is pushed before 3, so the difference is 7.
  expectAll({
      {"%d", {}, "0"},  // popping an empty stack gives 0
      {"[%s]", {}, "[0]"},
      {"%{10}%{3}%/%d", {}, "3"},
      {"%{42}%d%'A'%d", {}, "4265"},
      {"%{-7}%d", {}, "-7"},
      {"%{99999999999999999999}%d", {}, "9223372036854775807"},  // saturates
      {"%{-99999999999999999999}%d", {}, "-9223372036854775808"},
      {"%p1%Pa%p2%PZ%gZ%ga%-%d", {3, 10}, "7"},
      {"%gq%d", {}, "0"},  // never set
      {"%{12345}%l%d", {}, "5"},
      {"%'a'%s%p1%l%d", {-12}, "973"},
      {"%p1%l%d", {0}, "1"},
  });
}

TEST(TParmTest, ArithmeticWraps) {
  // Division rounds towards zero, so -7 by 2 gives -3 and remainder -1. 4611686018427387904 is
  // 2^62; times 4 it is 2^64, which wraps to 0.
  expectAll({
      {"%{7}%{2}%+%d %{7}%{2}%-%d %{7}%{2}%*%d %{7}%{2}%/%d %{7}%{2}%m%d", {}, "9 5 14 3 1"},
      {"%{-7}%{2}%/%d %{-7}%{2}%m%d", {}, "-3 -1"},
      {"%{5}%{0}%/%d %{5}%{0}%m%d", {}, "0 0"},
      {"%{5}%{-1}%/%d %{5}%{-1}%m%d", {}, "-5 0"},
      {"%{9223372036854775807}%{1}%+%d", {}, "-9223372036854775808"},
      {"%{-9223372036854775808}%{1}%-%d", {}, "9223372036854775807"},
      {"%{-9223372036854775808}%{-1}%/%d", {}, "-9223372036854775808"},
      {"%{-9223372036854775808}%{-1}%*%d", {}, "-9223372036854775808"},
      {"%{4611686018427387904}%{4}%*%d", {}, "0"},
      {"%i%p1%d %p2%d", {9223372036854775807, 0}, "-9223372036854775808 1"},
      {"%{12}%{10}%&%d %{12}%{10}%|%d %{12}%{10}%^%d %{0}%~%d", {}, "8 14 6 -1"},
      {"%{1}%{2}%<%d%{1}%{2}%>%d%{2}%{2}%=%d", {}, "101"},
      {"%{1}%{0}%A%d%{1}%{0}%O%d%{0}%!%d%{5}%!%d", {}, "0110"},
  });
}

TEST(TParmTest, Conditions) {
  // The first two entries have no %? and still work, since the jump depends on %t and %e alone. In
  // the nested entry with {0, 1} the jump must pass the inner %e and stop at the outer one, giving
  // c.
  expectAll({
      {"%p1%p2%<%t1%e2%;", {1, 2}, "1"},
      {"%p1%p2%<%t1%e2%;", {2, 1}, "2"},
      {"%?%p1%t yes%;.", {0}, "."},
      {"%?%p1%t yes%;.", {3}, " yes."},
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"},
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {7}, "other"},
      {"%?%p1%t%?%p2%ta%eb%;%ec%;", {1, 0}, "b"},  // nested
      {"%?%p1%t%?%p2%ta%eb%;%ec%;", {0, 1}, "c"},
      {"%?%p1%tx%e%%y%;z", {0}, "%yz"},
      {"%?%p1%tx", {0}, ""},  // no end: the rest is skipped
  });
}

}  // namespace
}  // namespace harbex::term
