#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

struct MacroCase {
  const char* text;  // "|" between lines
  const char* keys;
  const char* want;
  Pos cursor;
};

TEST(Macro, RecordAndPlay) {
  const MacroCase cases[] = {
      {"a|b|c|d", "qaA!<Esc>jq@a", "a!|b!|c|d", {2, 0}},
      {"a|b|c|d", "qaA!<Esc>jq2@a", "a!|b!|c!|d", {3, 0}},
      {"a|b|c|d", "qaA!<Esc>jq@a@@", "a!|b!|c!|d", {3, 0}},
      // Special keys and Ctrl keys survive the register.
      {"1|1|1", "qqA<Left><Esc><C-a>jq@q", "2|2|1", {2, 0}},
      // A macro that calls itself stops where a motion fails.
      {"a|b|c|d", "qbA.<Esc>j@bq@b", "a.|b.|c.|d.", {3, 1}},
      // Recorded into an upper-case register: appended.
      {"abcdef", "qax<Esc>qqAx<Esc>q@a", "ef", {0, 0}},
      // A register filled by a yank plays as keys.
      {"dd|x|y", "\"ay$j@a", "dd|y", {1, 0}},
      {"one two three", "qwdwq@w", "three", {0, 0}},
      // A macro of a visual change and the count of its register.
      {"ab|cd|ef|gh", "qzvlUjq3@z", "AB|CD|EF|GH", {3, 0}},
  };
  for (const MacroCase& c : cases) {
    EditorFixture f;
    std::string text = c.text;
    std::replace(text.begin(), text.end(), '|', '\n');
    f.load(text);
    f.type(c.keys);
    EXPECT_EQ(f.barred(), c.want) << c.keys;
    EXPECT_EQ(f.cursor(), c.cursor) << c.keys << " cursor " << f.cursor().line << "," << f.cursor().col;
  }
}

TEST(Macro, RegisterTextAndMessages) {
  EditorFixture f;
  f.load("x");
  f.type("qaix<Esc>q");
  ASSERT_TRUE(f.ed.reg(U'a'));
  EXPECT_EQ(f.ed.reg(U'a')->text.substr(0, 2), "ix");
  EXPECT_FALSE(f.ed.reg(U'"')) << "recording leaves the unnamed register alone";
  f.type("@z");
  EXPECT_EQ(f.ed.message(), "E353: Nothing in register z");
  EditorFixture g;
  g.load("x");
  g.type("@@");
  EXPECT_EQ(g.ed.message(), "E748: No previously used register");
  // A macro that calls itself without ever failing is stopped.
  EditorFixture h;
  h.load("x");
  h.type("qai<Esc>@aq@a");
  EXPECT_EQ(h.ed.message(), "E169: Command too recursive");
}

TEST(Macro, CtrlCStopsAPlayingMacro) {
  EditorFixture f;
  f.load("1");
  f.screen.type("qa<C-a>q");
  f.screen.typeDuringWork("<C-c>");
  f.screen.type("99999@a");
  (void)f.ed.run();
  EXPECT_EQ(f.ed.message(), "Interrupted");
  EXPECT_LT(std::stoll(f.text()), 99999 + 2);
}

TEST(Macro, RecordingIsShown) {
  EditorFixture f;
  f.load("x");
  f.screen.keepFrames = true;
  f.type("qai");
  ASSERT_GE(f.screen.frames.size(), 3u);
  EXPECT_EQ(f.screen.frames[2][9], "recording @a");
  EXPECT_EQ(f.screen.frames.back()[9], "-- INSERT --recording @a");
}

}  // namespace
}  // namespace brask
