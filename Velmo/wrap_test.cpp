// Soft wrap and the line-number column: what the window shows, where the
// cursor goes with Up and Down and the mouse, and the Display dialog that
// turns them on.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::FakeScreen;
using testing::key;

// The cells of a window row (columns 1 to cols - 2), trailing blanks dropped.
std::string windowRow(const FakeScreen& s, int cols, int i) {
  std::string out;
  for (int x = 1; x <= cols - 2; ++x) {
    char32_t c = s.cell(x, i + 2).rune;
    if (c != 0) appendUtf8(out, c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> window(EditorRig& rig, int cols = 20) {
  rig.drawn();
  std::vector<std::string> rows;
  for (int i = 0; i < rig.ed->winH; ++i) rows.push_back(windowRow(*rig.screen, cols, i));
  return rows;
}

// A 20 by 8 screen: 18 columns and 4 rows of text; scroll bars off so the
// last column is the text's.
EditorRig wrapped(std::string_view text, bool numbers = false) {
  EditorRig rig(text, {}, 20, 8);
  rig.ed->settings.wrap = true;
  rig.ed->settings.lineNumbers = numbers;
  rig.ed->settings.scrollBars = false;
  rig.ed->layout();
  return rig;
}

using Rows = std::vector<std::string>;

TEST(WrapTest, LongLinesGoOnInTheRowsBelow) {
  struct Case {
    const char* what;
    std::string text;
    Rows want;
  };
  const Case cases[] = {
      {"plain", "abcdefghijklmnopqrstuvwxyz0123456789ABC\nshort",
       {"abcdefghijklmnopqr", "stuvwxyz0123456789", "ABC", "short"}},
      {"a wide character that does not fit starts the next row",
       std::string(17, 'a') + "中b", {std::string(17, 'a'), "中b", "", ""}},
      {"a tab is cut by no row", std::string(16, 'a') + "\tb",
       {std::string(16, 'a'), "        b", "", ""}},
      {"the window ends with its last row", std::string(90, 'x'),
       {std::string(18, 'x'), std::string(18, 'x'), std::string(18, 'x'), std::string(18, 'x')}},
  };
  for (const Case& c : cases) {
    EditorRig rig = wrapped(c.text);
    EXPECT_EQ(window(rig), c.want) << c.what;
  }
}

TEST(WrapTest, UpAndDownMoveByScreenRows) {
  EditorRig rig = wrapped("abcdefghijklmnopqrstuvwxyz0123456789ABC\nshort\n" + std::string(18, 'y'));
  rig.at(5, 0);
  struct Step {
    Key k;
    std::pair<int64_t, int64_t> cursor;  // column, line
  };
  const Step steps[] = {
      {KeyDown, {23, 0}}, {KeyDown, {41, 0}},  // virtual space on the last row of the line
      {KeyDown, {5, 1}},  {KeyDown, {5, 2}},   {KeyDown, {5, 2}},  // the last row
      {KeyUp, {5, 1}},    {KeyUp, {41, 0}},    {KeyUp, {23, 0}},   {KeyUp, {5, 0}},
      {KeyUp, {5, 0}},
  };
  for (const Step& s : steps) {
    rig.press({key(s.k)});
    EXPECT_EQ(rig.cursor(), s.cursor) << s.k;
  }
  // Within a row that ends early (before a wide character), the cursor
  // stops at its end rather than going on to the next row.
  EditorRig wide = wrapped("x\n" + std::string(17, 'a') + "中b");
  wide.at(17, 0).press({key(KeyDown)});
  EXPECT_EQ(wide.cursor(), (std::pair<int64_t, int64_t>{16, 1}));
  wide.press({key(KeyDown)});
  EXPECT_EQ(wide.cursor(), (std::pair<int64_t, int64_t>{34, 1})) << "in the row, past the end";
}

TEST(WrapTest, TheCursorIsAlwaysInTheWindow) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += std::string(40, static_cast<char>('a' + i)) + "\n";
  EditorRig rig = wrapped(text);
  auto inWindow = [&] {
    rig.drawn();
    int x = rig.screen->cursorX, y = rig.screen->cursorY;
    return rig.screen->cursorShape != CursorHidden && x >= 1 && x <= 18 && y >= 2 && y <= 5;
  };
  const Event moves[] = {key(KeyEnd, ModCtrl), key(KeyHome, ModCtrl), key(KeyPgDn),
                         key(KeyPgDn),          key(KeyUp),              key(KeyEnd),
                         key(KeyPgUp),          key(KeyDown)};
  for (const Event& ev : moves) {
    rig.press({ev});
    EXPECT_TRUE(inWindow()) << "at " << rig.cursor().first << "," << rig.cursor().second;
  }
  // A page down keeps the cursor on its row of the window.
  rig.press({key(KeyHome, ModCtrl), key(KeyDown)});
  rig.drawn();
  int row = rig.screen->cursorY;
  rig.press({key(KeyPgDn)});
  EXPECT_EQ(rig.cursor(), (std::pair<int64_t, int64_t>{36, 1})) << "four rows on";
  rig.drawn();
  EXPECT_EQ(rig.screen->cursorY, row);
  // The end of a full row: the cursor goes on a row of its own.
  EditorRig full = wrapped(std::string(18, 'z'));
  full.press({key(KeyEnd)});
  full.drawn();
  EXPECT_EQ(std::make_pair(full.screen->cursorX, full.screen->cursorY), std::make_pair(1, 3));
}

TEST(WrapTest, LineNumbersAndTheMouse) {
  EditorRig rig = wrapped("abcdefghijklmnopqrstu\nxy", true);
  EXPECT_EQ(window(rig), (Rows{"  1 abcdefghijklmn", "    opqrstu", "  2 xy", ""}));
  // A click maps through the number column and the rows of a wrapped line.
  rig.press({FakeScreen::mouse(MousePress, 6, 3), FakeScreen::mouse(MouseRelease, 6, 3)});
  EXPECT_EQ(rig.cursor(), (std::pair<int64_t, int64_t>{15, 0}));
  rig.press({FakeScreen::mouse(MousePress, 2, 4), FakeScreen::mouse(MouseRelease, 2, 4)});
  EXPECT_EQ(rig.cursor(), (std::pair<int64_t, int64_t>{0, 1})) << "on a number: the row's start";
  // Past the end of a row that the line goes on from: its last character.
  EditorRig two = wrapped(std::string(17, 'a') + "中b");
  two.press({FakeScreen::mouse(MousePress, 18, 2), FakeScreen::mouse(MouseRelease, 18, 2)});
  EXPECT_EQ(two.cursor(), (std::pair<int64_t, int64_t>{16, 0}));

  // Without wrap the numbers stay and the text scrolls sideways beside them.
  rig.ed->settings.wrap = false;
  rig.at(20, 0);
  rig.ed->show();
  EXPECT_EQ(window(rig)[0], "  1 hijklmnopqrstu");
}

TEST(WrapTest, TheDisplayDialogTurnsThemOnAndKeepsThem) {
  struct MemoryConfig : Config {
    harbex::Result<std::string> load() override { return data; }
    harbex::Status save(std::string_view d) override {
      data = std::string(d);
      return {};
    }
    std::string data = "[Velmo]\n";
  };
  auto config = std::make_shared<MemoryConfig>();
  Options opts;
  opts.config = config;
  EditorRig rig(std::string(100, 'q'), opts, 80, 25);
  rig.queue({alt('w'), alt('l'), key(KeyEnter)});
  rig.ed->displayDialog();
  EXPECT_EQ(config->data,
            "[Velmo]\nTextColor=7\nBackColor=1\nScrollBars=1\nTabStops=8\nKeys=modern\n"
            "WrapLines=1\nLineNumbers=1\n");
  std::string shown = rig.drawn();
  EXPECT_NE(shown.find("  1 " + std::string(74, 'q')), std::string::npos) << shown;
  // A new editor reads them back.
  EditorRig again("x", opts, 80, 25);
  EXPECT_TRUE(again.ed->settings.wrap);
  EXPECT_TRUE(again.ed->settings.lineNumbers);
}

}  // namespace
}  // namespace velmo
