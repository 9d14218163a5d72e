/*
 * Checks the built-in description by its size and a sample of its strings, and that callers do not
 * share one record.
 */
#include "Harbex/term/terminfo.h"

#include <gtest/gtest.h>

namespace harbex::term {
namespace {

TEST(TerminfoTest, AnsiDescription) {
  Terminfo ti = ansiTerminfo();
  EXPECT_EQ(ti.names, (std::vector<std::string>{"ansi", "the editors' ANSI/VT100"}));
  EXPECT_EQ(ti.numbers.at("cols"), 80);
  EXPECT_EQ(ti.numbers.at("lines"), 24);
  EXPECT_EQ(ti.strings.size(), 39u);
  EXPECT_EQ(ti.stringOf("clear"), "\x1b[H\x1b[2J");
  EXPECT_EQ(ti.stringOf("smkx"), "\x1b[?1h\x1b=");
  EXPECT_EQ(ti.stringOf("kbs"), "\x7f");
  EXPECT_EQ(ti.stringOf("kf12"), "\x1b[24~");
  EXPECT_EQ(ti.stringOf("no such capability"), "");
}

TEST(TerminfoTest, EachCallIsFresh) {
  Terminfo a = ansiTerminfo();
  // The change must stay in this copy; a shared table would show it in the next call.
  a.strings["el"] = "changed";
  EXPECT_EQ(ansiTerminfo().stringOf("el"), "\x1b[K");
}

}  // namespace
}  // namespace harbex::term
