#include "Harbex/screen/screen.h"

#include <gtest/gtest.h>

namespace harbex::screen {
namespace {


TEST(CodeTest, KeyCodesHaveTheirFixedValues) {
  EXPECT_EQ(CodeEnter, 0x400000);
  EXPECT_EQ(CodeTab, 0x600000);
  EXPECT_EQ(CodeEscape, 0xa00000);
  EXPECT_EQ(CodeDelete, 0x1e00000);
  EXPECT_EQ(CodeF1, 0x2000000);
  EXPECT_EQ(CodeF12, 27 << 21);
  EXPECT_EQ(KeyOfCode(CodeUp | CodeCtrl), KeyUp);
  EXPECT_EQ(KeyOfCode('x'), KeyRune);
}

TEST(CodesOfTest, Table) {
  struct Case {
    const char* what;
    Event ev;
    std::vector<Code> want;
  };
  Event resize;
  resize.resize = true;
  Event mouse = KeyEvent(KeyMouse);
  mouse.x = 3;
  const Case cases[] = {
      {"plain char", RuneEvent('x'), {'x'}},
      {"non-ASCII char", RuneEvent(U'é'), {0xe9}},
      {"Shift dropped from char", RuneEvent('X', ModShift), {'X'}},
      {"Alt+x", RuneEvent('x', ModAlt), {CodeEscape, 'x'}},
      {"Ctrl+a", RuneEvent('a', ModCtrl), {0x40000061}},
      {"Ctrl+A same as Ctrl+a", RuneEvent('A', ModCtrl), {0x40000061}},
      {"Ctrl+?", RuneEvent('?', ModCtrl), {CodeBackspace}},
      {"Ctrl+[", RuneEvent('[', ModCtrl), {CodeEscape}},
      {"Ctrl+space", RuneEvent(' ', ModCtrl), {CodeCtrl | ' '}},
      {"Enter", KeyEvent(KeyEnter), {CodeEnter}},
      {"Ctrl+Enter is Ctrl+j", KeyEvent(KeyEnter, ModCtrl), {0x4000006a}},
      {"Shift+Tab is Tab", KeyEvent(KeyTab, ModShift), {CodeTab}},
      {"Ctrl+Up", KeyEvent(KeyUp, ModCtrl), {CodeUp | CodeCtrl}},
      {"Ctrl+Alt+Up", KeyEvent(KeyUp, ModCtrl | ModAlt), {CodeEscape, CodeUp | CodeCtrl}},
      {"Alt+Escape", KeyEvent(KeyEscape, ModAlt), {CodeEscape, CodeEscape}},
      {"F12", KeyEvent(KeyF12), {27 << 21}},
      {"no key", KeyEvent(KeyNone), {}},
      {"Alt tap", KeyEvent(KeyAltTap), {}},
      {"mouse", mouse, {}},
      {"resize", resize, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodesOf(c.ev), c.want) << c.what;
}

TEST(RuneTest, Table) {
  struct Case {
    Code code;
    std::optional<char32_t> want;
  };
  const Case cases[] = {
      {'a', U'a'},
      {0x1f600, U'\U0001F600'},
      {CodeEnter, 13},
      {CodeTab, 9},
      {CodeBackspace, 127},
      {CodeEscape, 27},
      {CodeCtrl | 'a', 1},
      {CodeCtrl | 'z', 26},
      {CodeCtrl | '@', 0},
      {CodeCtrl | '[', 27},
      {CodeCtrl | '_', 31},
      {CodeCtrl | '?', 127},
      {CodeCtrl | '`', std::nullopt},
      {CodeCtrl | '1', std::nullopt},
      {CodeUp, std::nullopt},
      {CodeUp | CodeCtrl, std::nullopt},
      {CodeF1, std::nullopt},
      {CodeEnter | CodeCtrl, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Rune(c.code), c.want) << std::hex << c.code;
}

TEST(RuneTest, CtrlBracketCodeIsEscape) {
  std::vector<Code> codes = CodesOf(RuneEvent('[', ModCtrl));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(Rune(codes[0]), std::optional<char32_t>(27));
}

}  // namespace
}  // namespace harbex::screen
