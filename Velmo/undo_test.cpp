// Undo steps: which events merge, and the saved state.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::ctrl;
using testing::EditorRig;
using testing::key;

// A paste is one key event carrying its text; kindOf gives it None, so it merges with nothing. In
// the case below, each CR becomes a line break.
Event paste(std::string text) {
  Event ev = keyEvent(KeyPaste);
  ev.text = std::move(text);
  return ev;
}

// Undoes until nothing is left; returns the texts seen on the way.
std::vector<std::string> undoAll(EditorRig& rig) {
  std::vector<std::string> seen;
  while (rig.ed->canUndo()) {
    rig.press({ctrl('z')});
    seen.push_back(rig.text());
  }
  return seen;
}

// Each case is judged by the texts met while undoing: their number gives the number of steps, and
// each text shows where a step began.
TEST(UndoTest, MergedSteps) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<Event> keys;
    std::vector<std::string> steps;  // the text after each Undo
  };
  // Five more than kMaxMergedEvents, so the run splits: the first Undo leaves 40 characters, the
  // second none.
  std::vector<Event> typing45;
  for (int i = 0; i < 45; ++i) typing45.push_back(runeEvent('x'));
  // In the Shift+Del case "abcd" becomes "bcd", "cd", then "d". The Shift+Del between the two
  // plain Deletes keeps them apart, so it takes three Undos to get back.
  const Case cases[] = {
      {"45 characters make steps of 40 and 5", "", typing45, {std::string(40, 'x'), ""}},
      {"moving the cursor starts a new step", "",
       {runeEvent('a'), runeEvent('b'), runeEvent('c'), key(KeyLeft), runeEvent('d')},
       {"abc", ""}},
      {"backspaces merge, deletes merge, not with each other", "abcdefgh",
       {key(KeyEnd), key(KeyBackspace), key(KeyBackspace), key(KeyBackspace), key(KeyHome),
        key(KeyDelete), key(KeyDelete)},
       {"abcde", "abcdefgh"}},
      {"shift+del is a step of its own", "abcd",
       {key(KeyDelete), key(KeyRight, ModShift), key(KeyDelete, ModShift), key(KeyDelete)},
       {"cd", "bcd", "abcd"}},
      {"enter and tab are single steps", "",
       {runeEvent('a'), key(KeyEnter), key(KeyTab), runeEvent('b')},
       {"a\n        ", "a\n", "a", ""}},
      {"shifted characters still merge", "", {runeEvent('A', ModShift), runeEvent('b')}, {""}},
      {"a terminal paste is one step of its own", "",
       {runeEvent('a'), paste("1\r2\r"), runeEvent('b')},
       {"a1\n2\n", "a", ""}},
      {"a paste ends a pending prefix", "", {ctrl('k'), paste("x")}, {""}},
  };
  for (const Case& c : cases) {
    EditorRig rig(c.text);
    for (const Event& ev : c.keys) rig.press({ev});
    EXPECT_EQ(undoAll(rig), c.steps) << c.what;
  }
}

TEST(UndoTest, UndoAndRedoRestoreTheCursorAndTheSavedMark) {
  EditorRig rig("abc");
  rig.at(3, 0).type(U"de");
  // markClean records just the id; dirty is a separate flag and is cleared by hand.
  rig.ed->markClean();
  rig.ed->dirty = false;
  rig.press({key(KeyHome), runeEvent('X')});
  EXPECT_TRUE(rig.ed->dirty);
  rig.press({ctrl('z')});
  EXPECT_EQ(rig.text(), "abcde");
  EXPECT_FALSE(rig.ed->dirty) << "back at the saved text";
  EXPECT_EQ(rig.cursor(), std::make_pair(int64_t{0}, int64_t{0}));
  // This goes back past the saved text, so the ids differ again and dirty returns.
  rig.press({ctrl('z')});
  EXPECT_EQ(rig.text(), "abc");
  EXPECT_TRUE(rig.ed->dirty);
  EXPECT_EQ(rig.cursor(), std::make_pair(int64_t{3}, int64_t{0}));
  rig.press({ctrl('y')});
  EXPECT_FALSE(rig.ed->dirty);
  EXPECT_EQ(rig.cursor(), std::make_pair(int64_t{0}, int64_t{0})) << "where Undo was pressed";
  // Typing after an undo drops what could be redone.
  rig.press({ctrl('z'), runeEvent('Q')});
  EXPECT_FALSE(rig.ed->canRedo());
  // Typing right after an undo starts a new step.
  rig.press({runeEvent('R'), ctrl('z')});
  // Q opened a step and R merged into it, so one Undo removes both.
  EXPECT_EQ(rig.text(), "abc");
}

TEST(UndoTest, NewTextStartsWithNothingToUndo) {
  EditorRig rig("abc");
  rig.type(U"xyz");
  // setText must drop the history, or Ctrl+Z would bring back the old text.
  rig.ed->setText("fresh");
  rig.press({ctrl('z')});
  EXPECT_EQ(rig.text(), "fresh");
}

TEST(UndoTest, TypingIntoALongLineKeepsLittle) {
  EditorRig rig(std::string(1 << 20, 'x'));
  rig.press({testing::key(KeyEnd)});
  for (int i = 0; i < 100; ++i) {
    // Left moves the cursor off the end of the last change, so the next character can't merge.
    rig.press({runeEvent('a'), key(KeyLeft)});  // a new step each time
  }
  EXPECT_EQ(rig.ed->undoLog.undo.size(), 100u);
  // The limit is about 6.5 MB for 100 steps, while whole copies of the line would take over 100
  // MB.
  EXPECT_LT(rig.ed->undoLog.bytes, size_t{100} * 64 * 1024) << "the line's segments are shared";
}

TEST(UndoTest, OldStepsGoWhenTheyHoldTooMuch) {
  EditorRig rig("");
  // Each step replaces a 400 kB line by a new one; the newest steps stay.
  rig.ed->undoLog.budget = 2'000'000;
  for (int i = 0; i < 10; ++i) {
    Snapshot before = rig.ed->snapshot();
    rig.ed->buf.replaceLine(0, lineFromCp437(std::string(400'000, static_cast<char>('a' + i))));
    // Enter has kind None, so no two of these steps merge.
    rig.ed->recordUndo(std::move(before), key(KeyEnter));
  }
  // The first step holds an empty line and the other nine 400 kB each, 3.6 MB against a budget of
  // 2 MB, so the oldest must go.
  EXPECT_LE(rig.ed->undoLog.bytes, rig.ed->undoLog.budget);
  EXPECT_GE(rig.ed->undoLog.undo.size(), 3u);
  EXPECT_LT(rig.ed->undoLog.undo.size(), 10u);
}

}  // namespace
}  // namespace velmo
