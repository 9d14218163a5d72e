/*
 * Pins the integer codes that key events turn into and the characters those codes stand for.
 * codesOf takes an Event and gives a list of codes: Alt puts kCodeEscape in front, while mouse,
 * resize and bare Alt events give an empty list. runeOf goes on from a code to a character, or to
 * nothing when the code has none. The last test runs the two in a row.
 */
#include "Harbex/screen/screen.h"

#include <gtest/gtest.h>

namespace harbex::screen {
namespace {


TEST(CodeTest, KeyCodesHaveTheirFixedValues) {
  EXPECT_EQ(kCodeEnter, 0x400000);
  EXPECT_EQ(kCodeTab, 0x600000);
  EXPECT_EQ(kCodeEscape, 0xa00000);
  EXPECT_EQ(kCodeDelete, 0x1e00000);
  EXPECT_EQ(kCodeF1, 0x2000000);
  // Key codes step by 1 << 21: F1 is 16 << 21, so F12, eleven keys on, is 27 << 21.
  EXPECT_EQ(kCodeF12, 27 << 21);
  EXPECT_EQ(keyOfCode(kCodeUp | kCodeCtrl), KeyUp);
  EXPECT_EQ(keyOfCode('x'), KeyRune);
}

TEST(CodesOfTest, Table) {
  struct Case {
    const char* what;
    Event ev;
    std::vector<Code> want;
  };
  Event resize;
  resize.resize = true;
  Event mouse = keyEvent(KeyMouse);
  mouse.x = 3;
  // Ctrl on a letter is a flag over the lower-case letter: 'a' is 0x61, so both Ctrl+a and Ctrl+A
  // give 0x40000061.
  const Case cases[] = {
      {"plain char", runeEvent('x'), {'x'}},
      {"non-ASCII char", runeEvent(U'é'), {0xe9}},
      {"Shift dropped from char", runeEvent('X', ModShift), {'X'}},
      {"Alt+x", runeEvent('x', ModAlt), {kCodeEscape, 'x'}},
      {"Ctrl+a", runeEvent('a', ModCtrl), {0x40000061}},
      {"Ctrl+A same as Ctrl+a", runeEvent('A', ModCtrl), {0x40000061}},
      {"Ctrl+?", runeEvent('?', ModCtrl), {kCodeBackspace}},
      {"Ctrl+[", runeEvent('[', ModCtrl), {kCodeEscape}},
      {"Ctrl+space", runeEvent(' ', ModCtrl), {kCodeCtrl | ' '}},
      {"Enter", keyEvent(KeyEnter), {kCodeEnter}},
      {"Ctrl+Enter is Ctrl+j", keyEvent(KeyEnter, ModCtrl), {0x4000006a}},
      {"Shift+Tab is Tab", keyEvent(KeyTab, ModShift), {kCodeTab}},
      {"Ctrl+Up", keyEvent(KeyUp, ModCtrl), {kCodeUp | kCodeCtrl}},
      {"Ctrl+Alt+Up", keyEvent(KeyUp, ModCtrl | ModAlt), {kCodeEscape, kCodeUp | kCodeCtrl}},
      {"Alt+Escape", keyEvent(KeyEscape, ModAlt), {kCodeEscape, kCodeEscape}},
      {"F12", keyEvent(KeyF12), {27 << 21}},
      {"no key", keyEvent(KeyNone), {}},
      {"Alt tap", keyEvent(KeyAltTap), {}},
      {"mouse", mouse, {}},
      {"resize", resize, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(codesOf(c.ev), c.want) << c.what;
}

TEST(RuneTest, Table) {
  struct Case {
    Code code;
    std::optional<char32_t> want;
  };
  // Ctrl keeps the low five bits of a letter or of '@' to '_': 'z' is 0x7a and gives 26. Ctrl+? is
  // the exception with 127, and '`', just past '_', gives nothing.
  const Case cases[] = {
      {'a', U'a'},
      {0x1f600, U'\U0001F600'},
      {kCodeEnter, 13},
      {kCodeTab, 9},
      {kCodeBackspace, 127},
      {kCodeEscape, 27},
      {kCodeCtrl | 'a', 1},
      {kCodeCtrl | 'z', 26},
      {kCodeCtrl | '@', 0},
      {kCodeCtrl | '[', 27},
      {kCodeCtrl | '_', 31},
      {kCodeCtrl | '?', 127},
      {kCodeCtrl | '`', std::nullopt},
      {kCodeCtrl | '1', std::nullopt},
      {kCodeUp, std::nullopt},
      {kCodeUp | kCodeCtrl, std::nullopt},
      {kCodeF1, std::nullopt},
      {kCodeEnter | kCodeCtrl, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(runeOf(c.code), c.want) << std::hex << c.code;
}

TEST(RuneTest, CtrlBracketCodeIsEscape) {
  std::vector<Code> codes = codesOf(runeEvent('[', ModCtrl));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(runeOf(codes[0]), std::optional<char32_t>(27));
}

}  // namespace
}  // namespace harbex::screen
