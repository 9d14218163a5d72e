/*
 * Pins how SwitchArgs splits a command's arguments into switches and operands, and how value()
 * finds a switch by its first letter.
 */
#include "Qorsh/switches.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

TEST(SwitchesTest, WordsAndPieces) {
  SwitchArgs a(" /s/b \"my file\" /a:-d x,y / /-Y /exclude:Ab+c");
  std::vector<std::string> typed;
  for (const auto& s : a.switches()) typed.push_back(s.typed);
  EXPECT_EQ(typed, (std::vector<std::string>{"s", "b", "a:-d", "-Y", "exclude:Ab+c"}));
  // A slash standing alone is an operand, and an unquoted comma separates operands, so x,y gives
  // two.
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"my file", "x", "y", "/"}));
  EXPECT_TRUE(a.has("S"));
  EXPECT_TRUE(a.has("-Y"));
  EXPECT_FALSE(a.has("Y"));
  EXPECT_EQ(a.value('A'), "-D");
  EXPECT_EQ(a.value('E'), "XCLUDE:AB+C");
  EXPECT_EQ(a.value('O'), std::nullopt);
}

TEST(SwitchesTest, TheLastValueWins) {
  const struct {
    const char* args;
    const char* want;
  } cases[] = {{"/A", ""}, {"/AD", "D"}, {"/A:D", "D"}, {"/ad /a-d", "-D"},
               {"/a-d /a:d", "D"}, {"/a::d", ":D"}};
  // A single colon after the letter is dropped, so /a::d keeps :D.
  for (const auto& c : cases) EXPECT_EQ(SwitchArgs(c.args).value('A'), c.want) << c.args;
}

}  // namespace
}  // namespace qorsh
