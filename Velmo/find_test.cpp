// Find, Replace and Go To Line on a fake screen; the dialogs are answered
// by queued keys.
#include <gtest/gtest.h>

#include "Velmo/editfiles.h"
#include "Velmo/editor_testing.h"
#include "Velmo/fakefiles_testing.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::key;
using testing::selected;

// Looks at what the screen holds at the moment of the call. For something that may have been drawn
// over since, the tests set keepFrames and ask everShown.
bool showsOnScreen(EditorRig& rig, std::string_view text) {
  return rig.screen->screenText().find(text) != std::string::npos;
}

struct SearchCase {
  const char* what;
  const char* text;
  const char* pattern;
  bool matchCase, wholeWord, backwards;
  int64_t col, row;  // cursor
  // Row, first column and the column after the match, so the row comes first here, unlike in the
  // cursor fields above. A row of -1 stands for no selection.
  std::tuple<int64_t, int64_t, int64_t> want;
};

TEST(SearchTest, FindsTheNextOrPreviousMatch) {
  const SearchCase cases[] = {
      {"a match at the cursor is passed over", "abab", "ab", false, false, false, 0, 0, {0, 2, 4}},
      {"whole words skip concatenate and cat_x", "concatenate cat_x cat", "cat", false, true,
       false, 0, 0, {0, 18, 21}},
      {"case folds per character", "x\nStrasse", "STRASSE", false, false, false, 0, 0,
       {1, 0, 7}},
      {"with case it must be equal", "Strasse\nSTRASSE", "STRASSE", true, false, false, 0, 0,
       {1, 0, 7}},
      {"wraps past the end", "ab\nxx", "ab", false, false, false, 1, 1, {0, 0, 2}},
      {"the cursor line is visited again", "ab x", "ab", false, false, false, 3, 0, {0, 0, 2}},
      {"not found", "abc", "zz", false, false, false, 0, 0, {-1, 0, 0}},
      {"only letters fold", "`@[{", "@{", false, false, false, 0, 0, {-1, 0, 0}},
      {"the Kelvin sign folds to k", "x \u212A", "k", false, false, false, 0, 0, {0, 2, 3}},
      {"backwards, the nearest before the cursor", "ab ab ab", "ab", false, false, true, 5, 0,
       {0, 3, 5}},
      {"backwards, the only match found again", "x ab", "ab", false, false, true, 2, 0,
       {0, 2, 4}},
      {"backwards wraps to the last line", "ab\nxx ab", "ab", false, false, true, 0, 0,
       {1, 3, 5}},
  };
  for (const SearchCase& c : cases) {
    EditorRig rig(c.text, {}, 80, 25);
    // The last value marks the search text as already used; without it F3 would take the word at
    // the cursor instead of the pattern.
    rig.ed->find = {c.pattern, "", c.matchCase, c.wholeWord, true};
    rig.at(c.col, c.row);
    // Queued for each case, though only those without a match open the box; every case has its own
    // rig, so an unread key reaches no other.
    rig.queue({key(KeyEscape)});  // a "Match not found" box
    rig.press({key(KeyF3, c.backwards ? ModShift : 0)});
    EXPECT_EQ(selected(*rig.ed), c.want) << c.what;
  }
}

TEST(SearchTest, F3AgainWrapsAndStartsFromTheWordAtTheCursor) {
  EditorRig rig("abab\nx", {}, 80, 25);
  rig.ed->find = {"ab", "", false, false, true};
  rig.press({key(KeyF3)});
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 2, 4));
  // The selection at 2 is passed over, nothing follows it, and the search wraps round to the match
  // at 0.
  rig.press({key(KeyF3)});
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 0, 2));

  // Nothing searched yet: the word at the cursor, or the nearest on its left.
  EditorRig fresh("one two, one", {}, 80, 25);
  // Column 7 is the comma, so the word comes from its left. The search then runs to the end of the
  // line and round again to the word itself.
  fresh.at(7, 0).press({ctrl('l')});
  EXPECT_EQ(fresh.ed->find.what, "two");
  EXPECT_EQ(selected(*fresh.ed), std::make_tuple(0, 4, 7)) << "the only match is itself";
}

TEST(FindDialogTest, SearchesForWhatIsTypedWithTheOptions) {
  EditorRig rig("Cat cat concatenate cat", {}, 80, 25);
  // The typed letters take the place of the proposed "Cat", and the two Alt keys turn on the case
  // and whole word options. Case rules out the match at 0, and whole word later rules out the one
  // inside "concatenate", so F3 goes from 4 to 20.
  rig.queue({runeEvent('c'), runeEvent('a'), runeEvent('t'), alt('u'), alt('h'), key(KeyEnter)});
  rig.press({ctrl('f')});
  EXPECT_TRUE(rig.ed->find.matchCase);
  EXPECT_TRUE(rig.ed->find.wholeWord);
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 4, 7));
  rig.press({key(KeyF3)});
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 20, 23));

  // The dialog proposes the selected text; Esc changes nothing.
  rig.queue({key(KeyEscape)});
  rig.press({ctrl('f')});
  EXPECT_EQ(rig.ed->find.what, "cat");
  EXPECT_TRUE(showsOnScreen(rig, "Find What:"));
}

TEST(ReplaceTest, ReplaceAllIsOneStepAndSaysSo) {
  EditorRig rig("aaa\nbab", {}, 80, 25);
  // The search text, Tab, the replacement, Alt+A for Replace All, and Enter for the box with the
  // count.
  rig.queue({runeEvent('a'), key(KeyTab), runeEvent('a'), runeEvent('a'), alt('a'),
             key(KeyEnter)});
  rig.press({ctrl('r')});
  // Three matches in the first line and one in the second make four; the inserted letters are not
  // matched again.
  EXPECT_EQ(rig.text(), "aaaaaa\nbaab");
  EXPECT_TRUE(showsOnScreen(rig, "4 occurrences changed"));
  // A single undo restores both lines, though each was set by itself.
  rig.press({ctrl('z')});
  EXPECT_EQ(rig.text(), "aaa\nbab");

  // Only the search text is typed. Enter closes the "Match not found" box, and the text has to
  // stay as it was.
  rig.queue({runeEvent('z'), alt('a'), key(KeyEnter)});
  rig.press({ctrl('h')});
  EXPECT_EQ(rig.text(), "aaa\nbab");
  EXPECT_TRUE(showsOnScreen(rig, "Match not found"));
}

TEST(ReplaceTest, VerifyAsksAtEachMatchAndEndsAtTheStart) {
  struct Case {
    const char* what;
    int64_t col, row;
    std::vector<char32_t> answers;  // r, s, or Esc (0)
    const char* want;
    const char* said;  // at the end; empty: nothing
  };
  // The text has matches at row 0 column 2 and at row 1 columns 0 and 2. From column 2 of row 1
  // they are asked about in the order (1, 2), (0, 2), (1, 0), so the answers s, r, r leave just
  // the last "a" of row 1.
  const Case cases[] = {
      {"skipping every match ends at the start", 0, 1, {'s', 's', 's'}, "x a\na a\n",
       "0 occurrences changed"},
      {"replacing from the middle wraps round", 2, 1, {'r', 'r', 'r'}, "x bb\nbb bb\n",
       "3 occurrences changed"},
      {"replacing before the start on its line", 2, 1, {'s', 'r', 'r'}, "x bb\nbb a\n",
       "2 occurrences changed"},
      {"one", 2, 1, {'s', 's', 'r'}, "x a\nbb a\n", "1 occurrence changed"},
      {"Esc stops", 0, 0, {'r', 0}, "x bb\na a\n", ""},
  };
  for (const Case& c : cases) {
    EditorRig rig("x a\na a\n", {}, 80, 25);
    rig.ed->find = {"a", "bb", false, false, true};
    rig.at(c.col, c.row);
    for (char32_t a : c.answers) rig.queue({a ? runeEvent(a) : key(KeyEscape)});
    // The count is shown in a box that needs an answer; the case stopped with Esc has no such box.
    if (*c.said) rig.queue({key(KeyEnter)});
    rig.ed->verify();
    EXPECT_EQ(rig.text(), c.want) << c.what;
    // Where nothing should be said, the word "changed" stands in for any count and must be absent.
    EXPECT_EQ(showsOnScreen(rig, *c.said ? c.said : "changed"), *c.said != 0) << c.what;
    // An answer left over would mean that the run ended before asking about every expected match.
    EXPECT_TRUE(rig.screen->events.empty()) << c.what << ": not every answer was asked for";
    EXPECT_FALSE(rig.ed->hasSel()) << c.what;
  }
}

TEST(ReplaceTest, AVerifyRunIsOneUndoStep) {
  EditorRig rig("a a\nx a", {}, 80, 25);
  // After Alt+V the answers are replace, skip, replace for the three matches in order, and Enter
  // closes the count.
  rig.queue({runeEvent('a'), key(KeyTab), runeEvent('b'), alt('v'), runeEvent('r'),
             runeEvent('s'), runeEvent('r'), key(KeyEnter)});
  rig.press({ctrl('r')});
  EXPECT_EQ(rig.text(), "b a\nx b");
  EXPECT_TRUE(rig.screen->events.empty());
  // Both replacements go back together, although a question was asked between them.
  rig.press({ctrl('z')});
  EXPECT_EQ(rig.text(), "a a\nx a");
}

TEST(SearchKeysTest, EachMapReachesTheDialogs) {
  struct Case {
    KeyMode map;
    std::vector<Event> keys;
    const char* shows;
  };
  const Case cases[] = {
      {KeyMode::Modern, {ctrl('f')}, "Find What:"},
      {KeyMode::Modern, {ctrl('r')}, "Replace With"},
      {KeyMode::Modern, {ctrl('h')}, "Replace With"},
      {KeyMode::Modern, {ctrl('g')}, "Line number:"},
      {KeyMode::Modern, {ctrl('o')}, "File Name:"},
      {KeyMode::Modern, {ctrl('p')}, "Complete Document"},
      {KeyMode::Modern, {ctrl('k'), runeEvent('s')}, "Save As"},
      {KeyMode::WordStar, {ctrl('q'), runeEvent('f')}, "Find What:"},
      {KeyMode::WordStar, {ctrl('q'), runeEvent('A')}, "Replace With"},
  };
  for (const Case& c : cases) {
    auto files = std::make_shared<EditFiles>(std::make_shared<testing::FakeFiles>());
    EditorRig rig("text", {}, 80, 25, files);
    rig.ed->settings.keys = c.map;
    // The dialog need not still be on the screen when press returns, so every frame is kept and
    // searched.
    rig.screen->keepFrames = true;
    // Each key is its own press, so the first key of a pair such as Ctrl+K, S has to be remembered
    // until the next one arrives.
    for (const Event& ev : c.keys) rig.press({ev});
    EXPECT_TRUE(rig.everShown(c.shows)) << c.shows;
  }
}

TEST(GoToLineTest, MovesOrSaysTheRange) {
  struct Case {
    const char* typed;
    int64_t row;
    bool complains;
  };
  // The text has three lines, so 0 and 4 lie just outside the range. Blanks around a number are
  // accepted, while an empty field and a letter get the same message as a number out of range.
  const Case cases[] = {
      {"3", 2, false}, {" 2 ", 1, false}, {"0", 0, true}, {"", 0, true}, {"4", 0, true},
      {"x", 0, true},
  };
  for (const Case& c : cases) {
    EditorRig rig("one\ntwo\nthree", {}, 80, 25);
    rig.screen->keepFrames = true;
    rig.at(2, 0);
    // The field proposes "1", the current line. Deleting it first is what makes the case with
    // nothing typed really an empty field.
    rig.queue({key(KeyBackspace)});
    rig.queueText(c.typed);
    rig.queue({key(KeyEnter)});
    if (c.complains) rig.queue({key(KeyEnter), key(KeyEscape)});  // the box, then Cancel
    rig.press({ctrl('g')});
    // A refused number leaves the cursor where it was, at column 2 of row 0; an accepted one puts
    // it in column 0 of its row.
    auto want = c.complains ? std::pair<int64_t, int64_t>(2, 0) : std::pair<int64_t, int64_t>(0, c.row);
    EXPECT_EQ(rig.cursor(), want) << c.typed;
    EXPECT_EQ(rig.everShown("Line number must be from 1 to 3"), c.complains) << c.typed;
    // Shows that a complaint took exactly two more keys and an accepted number none.
    EXPECT_TRUE(rig.screen->events.empty()) << c.typed;
  }
}

}  // namespace
}  // namespace velmo
