// Regular-expression search and replace, and the history of the Find and
// Replace fields.
#include <gtest/gtest.h>

#include "Velmo/editor_testing.h"
#include "Velmo/regex.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::alt;
using testing::ctrl;
using testing::EditorRig;
using testing::key;
using testing::selected;

// Sets up the search state directly, so a test can search or replace without going through the
// dialog. Case and whole words are ignored unless asked for.
FindState regexFind(const char* what, const char* to = "", bool matchCase = false,
                    bool wholeWord = false) {
  FindState f;
  f.what = what;
  f.to = to;
  f.matchCase = matchCase;
  f.wholeWord = wholeWord;
  f.used = true;
  f.regex = true;
  return f;
}

// Each case places the cursor, presses F3, or Shift+F3 for backwards, and compares the selection
// that results. A line of -1 stands for no match.
TEST(RegexSearchTest, FindsMatchesInCharactersNotBytes) {
  struct Case {
    const char* what;
    const char* text;
    const char* pattern;
    bool matchCase, wholeWord, backwards;
    int64_t col, row;
    // The second column is exclusive, and both are screen columns: in "日本 x12" the two wide
    // characters take columns 0 to 3 and the space 4, so "x1" is 5 to 7.
    std::tuple<int64_t, int64_t, int64_t> want;  // line, columns
  };
  // A match at the cursor is passed over, yet "Straße" is found at column 0: as the only match, it
  // is reached again by wrapping round. In the whole-word case, "cat" within "concat" follows a
  // letter and the one in "cat_x" touches an underscore, which leaves column 13. The joining mark
  // takes no column of its own, so the second "cafe" starts at 7.
  const Case cases[] = {
      {"digits", "ab 12 cd", "[0-9]+", false, false, false, 0, 0, {0, 3, 5}},
      {"after wide characters", "日本 x12", "x[0-9]", false, false, false, 0, 0, {0, 5, 7}},
      {"a match at the cursor is passed over", "a1 a2", "a[0-9]", false, false, false, 0, 0,
       {0, 3, 5}},
      {"^ holds only at the line's start", "xab\nab", "^ab", false, false, false, 1, 0,
       {1, 0, 2}},
      {"$ at the line's end", "ab ab\n", "ab$", false, false, false, 0, 0, {0, 3, 5}},
      {"empty matches are passed over", "--xx", "x*", false, false, false, 0, 0, {0, 2, 4}},
      {"case folds", "Straße", "STRASSE|STRAßE", false, false, false, 0, 0, {0, 0, 6}},
      {"with case", "Abc abc", "abc", true, false, false, 0, 0, {0, 4, 7}},
      {"whole words", "concat cat_x cat", "c.t", false, true, false, 0, 0, {0, 13, 16}},
      {"a joining mark keeps the word whole", "x cafe\u0301 cafe", "cafe", false, true, false, 0,
       0, {0, 7, 11}},
      {"backwards, the nearest before the cursor", "a1 a22 a3", "a[0-9]+", false, false, true,
       7, 0, {0, 3, 6}},
      {"backwards wraps", "x\na1 a2", "a[0-9]", false, false, true, 0, 0, {1, 3, 5}},
      {"never across lines", "ab\ncd", "b\\s*c", false, false, false, 0, 0, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    EditorRig rig(c.text, {}, 80, 25);
    rig.ed->find = regexFind(c.pattern, "", c.matchCase, c.wholeWord);
    rig.at(c.col, c.row);
    rig.queue({key(KeyEscape)});  // a "Match not found" box
    rig.press({key(KeyF3, c.backwards ? ModShift : 0)});
    EXPECT_EQ(selected(*rig.ed), c.want) << c.what;
  }
}

// Replaced text is not searched again, or "a" to "aa" would never finish; three letters become
// exactly six.
TEST(RegexReplaceTest, ReplaceAllWithGroups) {
  struct Case {
    const char* pattern;
    const char* to;
    const char* text;
    const char* want;
  };
  // Empty matches count here, unlike in a search. In "abc", x* matches before each letter and at
  // the end, giving four dashes. In "xa" the match of "x" ends at 1, where an empty one is
  // refused, so the next dash comes only after the "a".
  const Case cases[] = {
      {"(\\w+)@(\\w+)", "\\2 at \\1", "ann@home, bob@work", "home at ann, work at bob"},
      {"a", "aa", "aaa", "aaaaaa"},
      {"^", "> ", "x\n\ny", "> x\n> \n> y"},
      {"x*", "-", "abc", "-a-b-c-"},
      {"x*", "-", "xa", "-a-"},  // no empty match right after a match
      {".", "\\0\\0", "日é", "日日éé"},
      {"\\\\", "/", "a\\b", "a/b"},
      {"b", "\\\\", "abc", "a\\c"},
      {"STRASSE", "road", "strasse", "road"},
      {"zz", "y", "abc", "abc"},
  };
  for (const Case& c : cases) {
    EditorRig rig(c.text, {}, 80, 25);
    rig.ed->find = regexFind(c.pattern, c.to);
    rig.ed->changeAll();
    EXPECT_EQ(rig.text(), c.want) << c.pattern;
  }
}

// The second match must bring its own groups, k22 and v22, and not those left from the first. The
// empty event queue at the end shows that all three keys were used.
TEST(RegexReplaceTest, VerifyReplacesEachMatchWithItsGroups) {
  EditorRig rig("k1=v1\nk22=v22", {}, 80, 25);
  rig.ed->find = regexFind("(\\w+)=(\\w+)", "\\2=\\1");
  rig.queue({runeEvent('r'), runeEvent('r'), key(KeyEnter)});
  rig.ed->verify();
  EXPECT_EQ(rig.text(), "v1=k1\nv22=k22");
  EXPECT_TRUE(rig.screen->events.empty());
}

TEST(RegexDialogTest, TheCheckBoxTurnsItOnAndABadPatternIsShown) {
  EditorRig rig("x1 y22", {}, 80, 25);
  rig.screen->keepFrames = true;
  rig.queueText("[0-9]+");
  rig.queue({alt('r'), key(KeyEnter)});
  rig.press({ctrl('f')});
  EXPECT_TRUE(rig.ed->find.regex);
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 1, 2));
  EXPECT_TRUE(rig.everShown("[X] Regular Expression"));
  // The search goes on to the number at columns 4 to 6, then wraps round to the first one.
  rig.press({key(KeyF3)});
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 4, 6));
  rig.press({key(KeyF3)});
  EXPECT_EQ(selected(*rig.ed), std::make_tuple(0, 1, 2)) << "not the 2 inside 22";

  // A pattern that does not compile is told and the dialog comes back.
  rig.at(0, 0);
  rig.queueText("(a");
  // The first Enter submits the pattern, the second closes the message and Escape leaves the
  // dialog that has come back.
  rig.queue({key(KeyEnter), key(KeyEnter), key(KeyEscape)});
  rig.press({ctrl('f')});
  EXPECT_TRUE(rig.everShown("The regular expression is not valid:"));
  EXPECT_EQ(rig.ed->find.what, "[0-9]+") << "nothing taken";
  EXPECT_TRUE(rig.screen->events.empty());

  // A group the pattern does not have.
  rig.queueText("(y)");
  rig.queue({key(KeyTab)});
  rig.queueText("\\2");
  rig.queue({alt('a'), key(KeyEnter), key(KeyEscape)});
  rig.press({ctrl('r')});
  EXPECT_TRUE(rig.everShown("The replacement text is not valid:"));
  EXPECT_EQ(rig.text(), "x1 y22");
  EXPECT_TRUE(rig.screen->events.empty());
}

TEST(FieldHistoryTest, UpAndDownWalkTheEarlierTexts) {
  EditorRig rig("one two three", {}, 80, 25);
  for (const char* what : {"one", "two", "one"}) {
    rig.queueText(what);
    rig.queue({key(KeyEnter)});
    rig.press({ctrl('f')});
  }
  // The second "one" moves the earlier entry to the end and adds no duplicate.
  EXPECT_EQ(rig.ed->find.whatHistory, (std::vector<std::string>{"two", "one"}))
      << "each text once, newest last";
  // The field shows "one" (the selection): Up passes over it to "two".
  struct Step {
    Key k;
    const char* shows;
  };
  Dialog d = rig.ed->searchBox("Find", false);
  Item& what = *d.find("what");
  ASSERT_EQ(what.textUtf8(), "one");
  textKey(what, key(KeyUp));
  EXPECT_EQ(what.textUtf8(), "two");
  setField(what, "thr", false);
  // With hpos at -1 the field is not walking its history, so "thr" counts as freshly typed text.
  what.hpos = -1;
  // Up stops at the oldest text, "two", when pressed once more. Down returns through "one" to the
  // typed "thr", which was kept during the walk, and stops there.
  const Step steps[] = {{KeyUp, "one"},   {KeyUp, "two"},   {KeyUp, "two"},  {KeyDown, "one"},
                        {KeyDown, "thr"}, {KeyDown, "thr"}, {KeyUp, "one"}};
  for (const Step& s : steps) {
    textKey(what, key(s.k));
    EXPECT_EQ(what.textUtf8(), s.shows);
  }
  // A text brought back is wholly selected: typing replaces it.
  textKey(what, runeEvent('z'));
  EXPECT_EQ(what.textUtf8(), "z");

  // The replacement field keeps its own history.
  rig.queueText("t");
  rig.queue({key(KeyTab)});
  rig.queueText("T");
  rig.queue({alt('a'), key(KeyEnter)});
  rig.press({ctrl('r')});
  // Only "T" is listed: the search text "t" entered in the same dialog does not get into this
  // history.
  EXPECT_EQ(rig.ed->find.toHistory, std::vector<std::string>{"T"});
}

}  // namespace
}  // namespace velmo
