#include "Harbex/term/terminfo.h"

#include <gtest/gtest.h>

namespace harbex::term {
namespace {

TEST(TerminfoTest, AnsiDescription) {
  Terminfo ti = ANSI();
  EXPECT_EQ(ti.Names, (std::vector<std::string>{"ansi", "the editors' ANSI/VT100"}));
  EXPECT_EQ(ti.Numbers.at("cols"), 80);
  EXPECT_EQ(ti.Numbers.at("lines"), 24);
  EXPECT_EQ(ti.Strings.size(), 39u);
  EXPECT_EQ(ti.String("clear"), "\x1b[H\x1b[2J");
  EXPECT_EQ(ti.String("smkx"), "\x1b[?1h\x1b=");
  EXPECT_EQ(ti.String("kbs"), "\x7f");
  EXPECT_EQ(ti.String("kf12"), "\x1b[24~");
  EXPECT_EQ(ti.String("no such capability"), "");
}

TEST(TerminfoTest, EachCallIsFresh) {
  Terminfo a = ANSI();
  a.Strings["el"] = "changed";
  EXPECT_EQ(ANSI().String("el"), "\x1b[K");
}

}  // namespace
}  // namespace harbex::term
