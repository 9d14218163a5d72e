// Help topics, links, the viewer's moves and the key-code reference.
#include <gtest/gtest.h>

#include <set>

#include "Velmo/editor_testing.h"
#include "Velmo/help.h"
#include "Velmo/keycodes.h"

namespace velmo {
namespace {

using namespace harbex::screen;
using testing::EditorRig;
using testing::key;

// The "&" goes first, then the final "...". Only one "&" is dropped, so "&&Both" keeps its second.
// A label of nothing but dots ends up empty and so becomes Getting Started, while dots in the
// middle stay.
TEST(HelpTest, TopicNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"Save &As...", "Save As"}, {"&Find...", "Find"},        {"Key &Codes", "Key Codes"},
      {"", "Getting Started"},    {"&&Both", "&Both"},          {"File menu", "File menu"},
      {"...", "Getting Started"}, {"Wait...here", "Wait...here"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(topicName(in), want) << in;
}

TEST(HelpTest, Links) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<HelpLink> want;
  };
  // A "<" pairs with the first ">" after it on its own line, so "<a <b> c>" gives the name "a <b"
  // and leaves " c>" over, and "a < b" finds no partner in the line below it. x1 is one past the
  // ">": for "<Find>" at 4 it is 4 + 6 = 10.
  const Case cases[] = {
      {{"see <Find> and <Replace>"}, {{0, 4, 10, "Find"}, {0, 15, 24, "Replace"}}},
      {{"a < b", "<x> y"}, {{1, 0, 3, "x"}}},
      {{"<a <b> c>"}, {{0, 0, 6, "a <b"}}},
      {{"a > b <"}, {}},
      {{"<>"}, {{0, 0, 2, ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(links(c.lines), c.want) << c.lines[0];
}

// Every topic is ASCII and links only to topics that exist; the written
// ones fit the window of an 80-column screen.
TEST(HelpTest, TheTopicTable) {
  std::vector<std::string_view> names = tableTopicNames();
  // A topic added to the table needs this count raised.
  EXPECT_EQ(names.size(), 30u);
  std::set<std::string> known(names.begin(), names.end());
  // These two pages are generated, so tableTopicNames does not list them, yet links may lead to
  // them.
  known.insert({"Keyboard", "Key Codes"});
  std::vector<std::string> all(known.begin(), known.end());
  for (KeyMode keys : {KeyMode::Modern, KeyMode::WordStar}) {
    for (const std::string& name : all) {
      HelpView v;
      v.keys = keys;
      v.show(name);
      EXPECT_EQ(v.title, name);
      EXPECT_FALSE(v.refs.empty()) << name;
      for (const std::string& l : v.lines) {
        // tableTopic is empty for the generated pages, so the length limit holds for the written
        // topics only. The view's width is 0 here, so the lines are measured as written.
        if (!tableTopic(name).empty()) {
          EXPECT_LE(l.size(), 76u) << name << ": " << l;
        }
        // Link positions are byte indexes used as screen columns, which works only while each
        // character is one byte. Tabs and DEL fail here too.
        for (char c : l) EXPECT_TRUE(c >= ' ' && c < 0x7f) << name << ": " << l;
      }
      for (const HelpLink& l : v.refs) EXPECT_TRUE(known.count(l.name)) << name << " -> " << l.name;
    }
  }
  HelpTopic unknown = topicText("No such thing", KeyMode::Modern);
  EXPECT_EQ(unknown.title, "No such thing");
  EXPECT_EQ(unknown.text, tableTopic("Getting Started"));
}

TEST(HelpTest, LinksTabEnterAndBack) {
  HelpView v;
  v.show("");
  EXPECT_EQ(v.title, "Getting Started");
  ASSERT_EQ(v.sel, 0);
  EXPECT_EQ(v.refs[0].name, "Keyboard");
  v.event(key(KeyTab), 20);
  EXPECT_EQ(v.refs[static_cast<size_t>(v.sel)].name, "File menu");
  v.event(key(KeyEnter), 20);
  EXPECT_EQ(v.title, "File menu");
  v.event(key(KeyBackspace), 20);
  EXPECT_EQ(v.title, "Getting Started");
  // Going back went through show, which selects link 0 again, so one step backwards wraps to the
  // last of the three links.
  v.event(key(KeyTab, ModShift), 20);  // backwards, cyclically
  EXPECT_EQ(v.refs[static_cast<size_t>(v.sel)].name, "Search menu");
  v.event(key(KeyF1), 20);
  EXPECT_EQ(v.title, "Search menu");
  v.event(key(KeyF1, ModAlt), 20);
  EXPECT_EQ(v.title, "Getting Started");
  v.event(key(KeyF1, ModAlt), 20);  // nothing further back
  EXPECT_EQ(v.title, "Getting Started");
  EXPECT_FALSE(v.event(key(KeyEscape), 20));
}

TEST(HelpTest, HistoryKeepsTheLastTwentyTopics) {
  HelpView v;
  v.show("File menu");
  std::vector<std::string> seen;
  for (int i = 0; i < 25; ++i) {
    seen.push_back(v.title);
    // File menu -> New -> File menu -> ...
    v.follow(0);
  }
  int backs = 0;
  // The 25 follows leave seen[5] to seen[24] in the history, the first five having been dropped.
  // The first back gives seen[24], the twentieth seen[5].
  while (v.back()) {
    ++backs;
    EXPECT_EQ(v.title, seen[seen.size() - static_cast<size_t>(backs)]);
  }
  EXPECT_EQ(backs, 20);
}

TEST(HelpTest, Scrolling) {
  HelpView v;
  v.show("Keyboard");
  int n = static_cast<int>(v.lines.size());
  // The unwrapped page has 70 lines, so scrolling down stops at 50: three PgDn give 20, 40 and
  // then 50 instead of 60.
  v.event(key(KeyPgDn), 20);
  EXPECT_EQ(v.top, 20);
  v.event(key(KeyPgDn), 20);
  v.event(key(KeyPgDn), 20);
  EXPECT_EQ(v.top, n - 20);
  v.event(key(KeyUp), 20);
  EXPECT_EQ(v.top, n - 21);
  v.event(key(KeyPgUp), 20);
  v.event(key(KeyPgUp), 20);
  v.event(key(KeyPgUp), 20);
  EXPECT_EQ(v.top, 0);
  // Tab to the last link (on the last line) brings it to the middle.
  v.event(key(KeyTab, ModShift), 20);
  EXPECT_EQ(v.top, n - 1 - 10);
  // A topic shorter than the window does not scroll.
  v.show("Cut");
  v.event(key(KeyPgDn), 20);
  v.event(key(KeyDown), 20);
  EXPECT_EQ(v.top, 0);
  Event wheel = keyEvent(KeyMouse);
  wheel.mouse = MouseWheelDown;
  v.event(wheel, 20);
  EXPECT_EQ(v.top, 0);
}

TEST(HelpTest, KeyboardPages) {
  struct Case {
    KeyMode keys;
    const char* intro;
    int rows;
  };
  const Case cases[] = {{KeyMode::Modern, "These are the modern keys", 44},
                        {KeyMode::WordStar, "These are the WordStar keys", 40}};
  for (const Case& c : cases) {
    std::string text = keyboardTopic(c.keys);
    EXPECT_EQ(text.rfind(c.intro, 0), 0u) << text;
    int rows = 0;
    for (size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at + 1)) {
      if (text.compare(at, 5, "\n    ") != 0) ++rows;  // not the links at the end
    }
    EXPECT_EQ(rows, c.rows);
    // Two blanks, the keys padded to 24 and one more blank put the description at index 27. This
    // row stands in both tables, so one check serves both pages.
    EXPECT_NE(text.find("\n  Ctrl+K,0-3               Set bookmark 0, 1, 2 or 3\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n    <Key Codes>    <Getting Started>"));
  }
}

TEST(HelpTest, LinesWrapAtBlanksKeepingLinksWhole) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int width;
    std::vector<std::string> want;
  };
  // In the link case the blank at 9 lies inside the link's span 4 to 15, so the cut falls back to
  // the blank at 3. On the next pass the link ends at 11, where a blank fits the width of 12, and
  // "now" is left for a third line.
  const Case cases[] = {
      {"short lines stay", {"one two", "", "x"}, 10, {"one two", "", "x"}},
      {"at the last blank that fits", {"one two three"}, 9, {"one two", "three"}},
      {"indented as it began", {"  one two three"}, 9, {"  one two", "  three"}},
      {"a link is not split", {"see <File menu> now"}, 12, {"see", "<File menu>", "now"}},
      {"a word longer than the width is cut", {"abcdefghij"}, 4, {"abcd", "efgh", "ij"}},
      {"a table row goes on under its last column", {"  Ctrl+Y    Put back what Undo took"}, 24,
       {"  Ctrl+Y    Put back", "            what Undo", "            took"}},
      {"no width: as written", {"one two three"}, 0, {"one two three"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapLines(c.lines, c.width), c.want) << c.what;
  // Every topic wraps within 17 columns (a 20-column screen), its links whole.
  for (std::string_view name : tableTopicNames()) {
    HelpView v;
    // The width is set while the view is still empty, so that show wraps the topic to it at once.
    v.fit(17);
    v.show(name);
    // Width 0 returns the lines as written, so this counts the links before wrapping. A link split
    // over two lines would no longer be found and would lower the other count.
    size_t before = links(wrapLines(v.text, 0)).size();
    EXPECT_EQ(v.refs.size(), before) << name;
    for (const std::string& l : v.lines) {
      std::string_view t(l);
      t.remove_prefix(std::min(t.find_first_not_of(' '), t.size()));
      // Such a line may be too wide: "<Check Batch File>" alone has 18 characters, and wrapping
      // does not cut links.
      bool oneLongLink = t.starts_with('<') && t.find('>') == t.size() - 1;
      EXPECT_TRUE(l.size() <= 17 || oneLongLink) << name << ": " << l;
    }
  }
}

TEST(KeyCodesTest, ShowSeq) {
  // Control characters without a name of their own show as a caret and the character 0x40 higher:
  // 0x1a gives Z, 0x1f gives "_".
  const std::pair<std::string, std::string> cases[] = {
      {"", "-"},          {"\033[A", "ESC [ A"},     {"\x01", "^A"},  {"\x1a", "^Z"},
      {"\r", "CR"},       {"\t", "TAB"},             {"\x7f", "DEL"}, {"\033\x7f", "ESC DEL"},
      {"\033[5;2~", "ESC [ 5 ; 2 ~"}, {"\x1f", "^_"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(showSeq(in), want);
}

TEST(KeyCodesTest, TheReferenceAndItsPage) {
  std::vector<KeyCodeRow> rows = keyCodes();
  ASSERT_EQ(rows.size(), 84u);
  auto find = [&](std::string_view name) -> const KeyCodeRow& {
    for (const KeyCodeRow& r : rows) {
      if (r.name == name) return r;
    }
    // A missing name fails the test but still needs an object that outlives the call, because the
    // lambda returns a reference.
    static KeyCodeRow none;
    ADD_FAILURE() << name;
    return none;
  };
  EXPECT_EQ(find("Shift+PgUp").seq, "\033[5;2~");
  // In the xterm convention the number after the ";" is 1 plus 1 for Shift and 4 for Ctrl, hence 6
  // here, 2 for Shift alone and 5 for Ctrl alone.
  EXPECT_EQ(find("Shift+Ctrl+Left").seq, "\033[1;6D");
  EXPECT_EQ(find("Ctrl+Del").seq, "\033[3;5~");
  EXPECT_EQ(find("Ctrl+V").web, "");
  EXPECT_EQ(find("Ctrl+Q").webCode, "KeyQ");
  EXPECT_EQ(find("Ctrl+Z").vk, 0x5A);
  std::string text = keyCodesTopic();
  const char* lines[] = {
      "  Key            Terminal         Cons Web\n",
      "  Ctrl+A         ^A               41   a\n",
      "  Ctrl+H         -                48   h\n",
      "  PgUp           ESC [ 5 ~        21   PageUp\n",
      "  Alt            -                -    Alt\n",
      "  F10            ESC [ 2 1 ~      79   F10\n",
  };
  for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l;
  EXPECT_EQ(text.find("Shift+Up"), std::string::npos);
  int shown = 0;
  for (size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at + 1)) {
    if (text.compare(at, 6, "\n    <") != 0) ++shown;
  }
  EXPECT_EQ(shown, 1 + 54);  // the header and the rows
  EXPECT_TRUE(text.ends_with("\n    <Keyboard>"));
  EXPECT_EQ(text.find(".md"), std::string::npos) << "no file the user does not have";
}

TEST(HelpViewerTest, F1ShowsHelpAndTheMouseFollowsLinks) {
  EditorRig rig("", {}, 80, 24);
  Event press = keyEvent(KeyMouse);
  press.mouse = MousePress;
  // "    <File menu>" is on line 19 of Getting Started.
  press.y = 19 + 2;
  press.x = 4 + 2 + 3;
  // No Esc is queued, so the viewer ends when the screen delivers no further event, and the checks
  // read the frame drawn after the click.
  rig.screen->events = {press};
  (void)rig.ed->handle(key(KeyF1));
  EXPECT_NE(rig.screen->row(1).find("HELP: File menu"), std::string::npos) << rig.screen->row(1);
  EXPECT_EQ(rig.screen->row(23).substr(0, 20), " F1=Help  Enter=Disp");
  // The selected link is drawn in its own colours.
  const Theme& th = rig.ed->ui.theme;
  // "<New>" starts at index 2 and so covers columns 4 to 8; column 8 is its ">". It is lit because
  // show selects a topic's first link.
  const Cell& lit = rig.screen->cell(4 + 2 + 2, 2 + 5);  // "<New>" on line 5
  EXPECT_EQ(lit.fg, th.pal[SlotHelpLinkLit].fg);
  EXPECT_EQ(lit.bg, th.pal[SlotHelpLinkLit].bg);
}

}  // namespace
}  // namespace velmo
