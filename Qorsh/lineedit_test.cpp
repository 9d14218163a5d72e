/*
 * Runs the line editor against an in-memory terminal and checks the line it returns, the history
 * it keeps and the exact bytes it draws. A short key script is decoded into key codes and queued
 * in the fake terminal; readLine takes them one at a time, and its writes pile up in order for the
 * checks. A script without Enter runs the queue dry, which ends the read with an Eof error and
 * leaves the latest draw as the last write. Tables mostly build a new editor for each case, while
 * tests of what carries over from line to line reuse one.
 */
#include "Qorsh/lineedit.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "Qorsh/prompt.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {
namespace {

using namespace harbex::screen;

// Keys in, writes out. A negative code in the keys is no key: the terminal
// takes that many columns (the user made it narrower or wider).
class FakeKeys : public harbex::term::KeyTerminal {
 public:
  harbex::Status pause() override { return {}; }
  harbex::Status resume() override { return {}; }
  // Applies width changes just before the next real key is handed out, so the editor meets the new
  // width only after it has drawn for the old one. The Eof error on an empty queue is what keeps a
  // script without Enter from waiting for ever.
  harbex::Result<Code> readKey() override {
    while (!keys.empty() && keys.front() < 0) {
      cols = -keys.front();
      keys.pop_front();
    }
    if (keys.empty()) return harbex::makeError("no more keys", harbex::ErrKind::Eof);
    Code c = keys.front();
    keys.pop_front();
    return c;
  }
  std::pair<int, int> size() override { return {cols, rows}; }
  // Keeps each call as its own element, since the tests find a certain draw by counting writes
  // from the front or the back. Splitting or joining writes in the editor therefore shifts those
  // indexes.
  harbex::Result<size_t> write(std::string_view data) override {
    writes.emplace_back(data);
    return data.size();
  }
  std::string takePaste() override {
    if (pastes.empty()) return {};
    std::string text = pastes.front();
    pastes.pop_front();
    return text;
  }

  std::deque<Code> keys;
  std::deque<std::string> pastes;
  std::vector<std::string> writes;
  int cols = 80, rows = 24;
};

// A key script: plain characters, and key names in angle brackets.
std::deque<Code> script(std::string_view s) {
  // The transparent comparator lets find take a string_view without building a string. F10 has its
  // own entry because the short form in the loop below handles only F and one digit.
  static const std::map<std::string, Code, std::less<>> names = {
      {"Enter", kCodeEnter}, {"Esc", kCodeEscape}, {"Left", kCodeLeft}, {"Right", kCodeRight},
      {"Home", kCodeHome}, {"End", kCodeEnd}, {"CLeft", ctrlCode(kCodeLeft)},
      {"CRight", ctrlCode(kCodeRight)}, {"Ins", kCodeInsert}, {"Del", kCodeDelete},
      {"Bs", kCodeBackspace}, {"Up", kCodeUp}, {"Down", kCodeDown}, {"PgUp", kCodePgUp},
      {"PgDn", kCodePgDn}, {"Tab", kCodeTab}, {"CtrlC", ctrlCode('c')},
      {"CtrlH", ctrlCode('h')}, {"CtrlJ", ctrlCode('j')}, {"CtrlZ", ctrlCode('z')},
      {"CtrlX", ctrlCode('x')}, {"F10", keyCode(KeyF10)}, {"CtrlR", ctrlCode('r')},
      {"CtrlG", ctrlCode('g')}, {"STab", harbex::term::kCodeBackTab},
      {"Paste", keyCode(KeyPaste)},
  };
  std::deque<Code> keys;
  size_t len = 0;
  for (size_t i = 0; i < s.size(); i += len) {
    // An angle bracket starts a key name here, so a script can't type a literal one. Both branches
    // set len, which the loop adds even after the continue.
    if (s[i] == '<') {
      size_t end = s.find('>', i);
      std::string_view name = s.substr(i + 1, end - i - 1);
      len = end - i + 1;
      // The digit is an offset from F1: "F7" gives KeyF1 + 6.
      if (name.size() == 2 && name[0] == 'F') {
        keys.push_back(keyCode(KeyF1 + name[1] - '1'));
      } else {
        keys.push_back(names.find(name)->second);
      }
      continue;
    }
    keys.push_back(decodeRune(s, i, len));
  }
  return keys;
}

// The terminal is declared before the editor because members are built in that order and the
// editor is made from it. Both share it, so a test can still change its size or read its writes.
// The past lines given here go only into the history that Up and the template keys use, not into
// past(), which Ctrl+R searches.
struct Editing {
  std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();
  LineEditor ed{keys};

  explicit Editing(std::vector<std::string> past = {}, Completer complete = {})
      : ed(keys, std::move(complete)) {
    for (const auto& line : past) ed.history().add(line);
  }
  // Replaces keys left from an earlier script but keeps the writes made so far, which is why tests
  // that read several lines look at the writes from the back.
  harbex::Result<std::string> read(std::string_view keyScript, std::string_view prompt = "") {
    keys->keys = script(keyScript);
    return ed.readLine(prompt);
  }
  // Turns an error into text, so that one table can hold both lines and failures, such as "error:
  // interrupted".
  std::string line(std::string_view keyScript) {
    auto got = read(keyScript);
    return got ? *got : "error: " + got.error().message;
  }
};

struct Case {
  const char* keys;
  const char* want;
};

TEST(LineEditor, EditingKeys) {
  // Each case gets a new editor, so overwrite mode and history don't leak into the next. In
  // "abcd<Home><Ins>XY" the X and Y replace a and b, giving "XYcd". F6 and Ctrl+Z both enter the
  // character 0x1A; the expected string is split after \x1a because the b that follows would
  // otherwise be read as another hex digit.
  const Case cases[] = {
      {"abc<Enter>", "abc"},
      {"abc<Left><Left>X<Enter>", "aXbc"},
      {"abc<Home>X<Enter>", "Xabc"},
      {"abc<Home><End>X<Enter>", "abcX"},
      {"abc<Left><Bs><Enter>", "ac"},
      {"ab<CtrlH><CtrlJ>", "a"},
      {"abc<Home><Del><Enter>", "bc"},
      {"<Left><Bs><Del>x<Right><Enter>", "x"},
      {"abc<Esc>d<Enter>", "d"},
      {"abcd<Home><Ins>XY<Enter>", "XYcd"},
      {"ab<Ins>cd<Enter>", "abcd"},
      {"abc<Home><Ins><Ins>X<Enter>", "Xabc"},
      {"one two<CLeft>X<Enter>", "one Xtwo"},
      {"one  two<CLeft><CLeft>X<Enter>", "Xone  two"},
      {"one  two<Left><Left><CLeft>X<Enter>", "one  Xtwo"},
      {"one  two<Home><CRight>X<Enter>", "one  Xtwo"},
      {"one  two<Home><CRight><CRight>X<Enter>", "one  twoX"},
      {"a<F6>b<CtrlZ><Enter>", "a\x1a" "b\x1a"},
      {"a<CtrlX><F10><PgUp><Up><F1><F3>b<Enter>", "ab"},
      {"é中<Left>x<Enter>", "éx中"},
      // An accent typed after its letter goes with it.
      {"e\u0301x<Left><Left>y<Enter>", "ye\u0301x"},
      {"ae\u0301<Bs>z<Enter>", "az"},
      {"ae\u0301b<Home><Right><Del><Enter>", "ab"},
      {"e\u0301<Home><Right>y<Enter>", "e\u0301y"},
  };
  for (const auto& c : cases) {
    Editing e;
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }
}

TEST(LineEditor, HistoryAndTemplateKeys) {
  // The newest command, "echo hi", is the template, and copying starts at the cursor's column:
  // "xy<F3>" keeps two characters and adds "ho hi", while a line of nine characters is already
  // past its end. F2 copies up to the character asked for, so a space puts "echo" over the first
  // four z's and leaves "echozz". F4 deletes up to that character, or the whole rest if it isn't
  // there. F9 with too large a number gives the newest command.
  const Case cases[] = {
      {"<Up><Enter>", "echo hi"},
      {"<F5><F5><Enter>", "cd x"},
      {"<Up><Up><Up><Up><Enter>", "dir"},
      {"<Down><Enter>", ""},
      {"typed<Down><Enter>", "typed"},
      {"<Up><Up><Down><Enter>", "echo hi"},
      {"<PgUp><Enter>", "dir"},
      {"<PgUp><PgDn><Enter>", "echo hi"},
      {"<F3><Enter>", "echo hi"},
      {"<F1><F1><F1><Enter>", "ech"},
      {"<Right><Right><Enter>", "ec"},
      {"xy<F3><Enter>", "xyho hi"},
      {"xyzxyzxyz<F3><Enter>", "xyzxyzxyz"},
      {"<F2>h<Enter>", "ec"},
      {"zzzzzz<Home><F2> <Enter>", "echozz"},
      {"<F2>q<Enter>", ""},
      {"<F2><Esc>x<Enter>", "x"},
      {"abcdef<Home><Right><F4>d<Enter>", "adef"},
      {"abcdef<Home><Right><F4>z<Enter>", "a"},
      {"abcdef<Home><Right><F4><CtrlC>x<Enter>", "axbcdef"},
      {"<F9>0<Enter><Enter>", "dir"},
      {"<F9>99999999<Enter><Enter>", "echo hi"},
      {"<F9>1<Bs>0<Enter><Enter>", "dir"},
      {"<F9><Enter>x<Enter>", "x"},
      {"<F9>1<Esc>x<Enter>", "x"},
  };
  for (const auto& c : cases) {
    Editing e({"dir", "cd x", "echo hi"});
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }
}

TEST(LineEditor, RecalledCommandRunAgainKeepsItsPlace) {
  // After a recalled command is run, the next Up shows that same command again, here "b" and not
  // "a". Down goes to the one that followed it, "c".
  Editing e({"a", "b", "c"});
  EXPECT_EQ(e.line("<Up><Up><Enter>"), "b");
  EXPECT_EQ(e.line("<Up><Enter>"), "b");
  EXPECT_EQ(e.line("<Down><Enter>"), "c");
}

TEST(LineEditor, SearchBackByPrefix) {
  // The text before the cursor is the prefix, and the cursor stays behind it after a match, so X
  // lands in "coXlor 1" and a further F8 still looks for "co". The third F8 wraps from "copy a" to
  // the newest match. An empty prefix matches every command.
  const Case cases[] = {
      {"co<F8><Enter>", "color 1"},
      {"co<F8><F8><Enter>", "copy a"},
      {"co<F8><F8><F8><Enter>", "color 1"},
      {"co<F8>X<Enter>", "coXlor 1"},
      {"<F8><F8><Enter>", "dir"},
      {"zz<F8><Enter>", "zz"},
  };
  for (const auto& c : cases) {
    Editing e({"cls", "copy a", "dir", "color 1"});
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }
}

// Each command carries its own index, so a wrong result shows at once which entry was taken.
std::vector<std::string> numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("cmd" + std::to_string(i));
  return v;
}

// Lines of earlier sessions, as the prompt gives them to the editor.
Editing rememberingEditor(const std::vector<std::string>& earlier) {
  Editing e;
  e.ed.remember(earlier);
  return e;
}

TEST(LineEditor, ReverseSearch) {
  // Matching ignores case and finds the query anywhere in a line: "o" steps from "echo world"
  // through "copy a b" to "echo hello". With no older match the line shown stays. Backspace
  // searches again for the shorter query, and an emptied query brings back the line typed before.
  // Escape and Ctrl+G restore that line with its cursor, so "ke" can go on to "keep"; Home keeps
  // the match and then moves in it.
  const Case cases[] = {
      {"<CtrlR>echo<Enter>", "echo world"},
      {"<CtrlR>echo<CtrlR><Enter>", "echo hello"},
      {"<CtrlR>echo<CtrlR><CtrlR><Enter>", "echo hello"},
      {"<CtrlR>o<CtrlR><CtrlR><Enter>", "echo hello"},
      {"<CtrlR>ECHO H<Enter>", "echo hello"},
      {"<CtrlR>c:\\<Enter>", "dir C:\\x"},
      {"keep<CtrlR>zzz<Enter>", "keep"},
      {"keep<CtrlR>echo<Esc>!<Enter>", "keep!"},
      {"ke<CtrlR>echo<CtrlG>ep<Enter>", "keep"},
      {"<CtrlR>echo<Left>!<Enter>", "echo world!"},
      {"<CtrlR>echo<Up><Enter>", "echo world"},
      {"<CtrlR>echo h<Bs><Bs><Enter>", "echo world"},
      {"x<CtrlR>e<Bs><Enter>", "x"},
      {"<CtrlR>cop<Home>X<Enter>", "Xcopy a b"},
      {"<CtrlR>echo<CtrlC>", "error: interrupted"},
      {"<CtrlR><Enter>", ""},
      {"<CtrlR><CtrlR><CtrlR><Enter>", "echo world"},
  };
  for (const auto& c : cases) {
    Editing e = rememberingEditor({"dir C:\\x", "echo hello", "copy a b", "echo world", "cls"});
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }
}

TEST(LineEditor, ReverseSearchSkipsRepeatsAndSeesThisSessionsLines) {
  // The newest "echo b" is found first; the next Ctrl+R passes the equal line before it and
  // reaches "echo a".
  Editing e = rememberingEditor({"echo a", "echo b", "echo b"});
  EXPECT_EQ(e.line("<CtrlR>echo<CtrlR><Enter>"), "echo a");
  EXPECT_EQ(e.line("echo new<Enter>"), "echo new");
  EXPECT_EQ(e.line("<CtrlR>ne<Enter>"), "echo new");
}

TEST(LineEditor, ReverseSearchShowsWhatItLooksFor) {
  Editing e = rememberingEditor({"echo hello"});
  ASSERT_TRUE(e.read("<CtrlR>ech<CtrlR>x<Esc><Enter>"));
  // The writes are joined because each query shows in a draw of its own. A failed search keeps the
  // last match on the line and changes only the text below it.
  std::string shown;
  for (const auto& w : e.keys->writes) shown += w;
  EXPECT_NE(shown.find("echo hello\r\nsearch back: ech"), std::string::npos);
  EXPECT_NE(shown.find("echo hello\r\nfailed search back: echx"), std::string::npos);
  // The last draw has no search line under it.
  EXPECT_EQ(e.keys->writes.back(), "\r\n");
  EXPECT_EQ(e.keys->writes[e.keys->writes.size() - 2].find("search"), std::string::npos);
}

TEST(LineEditor, EarlierSessionsFillTheHistoryKeys) {
  // Of the 60 lines the history keys hold the newest 50, cmd10 to cmd59, while the search still
  // reaches cmd0. The order of the checks matters: PgUp enters cmd10 again, which makes it newer
  // than cmd19 for the later search for "cmd1".
  Editing e = rememberingEditor(numbered(60));
  EXPECT_EQ(e.ed.history().size(), 50);
  EXPECT_EQ(e.line("<Up><Enter>"), "cmd59");
  EXPECT_EQ(e.line("<PgUp><Enter>"), "cmd10");
  EXPECT_EQ(e.line("<CtrlR>cmd3<CtrlR><Enter>"), "cmd38");
  EXPECT_EQ(e.line("<CtrlR>cmd2<Enter>"), "cmd29");
  EXPECT_EQ(e.line("<CtrlR>cmd1<Enter>"), "cmd10");  // entered in this session
  EXPECT_EQ(e.line("<CtrlR>cmd5<Enter>"), "cmd59");
  EXPECT_EQ(e.line("<CtrlR>cmd0<Enter>"), "cmd0");
}

TEST(LineEditor, SuggestionTakenAtTheEndOfTheLine) {
  // Right takes the suggestion only at the end of a typed text; otherwise it moves, or at the end
  // copies one character of the template "cd x". So Right on an empty line gives "c", and F1 after
  // "ec" gives the template's third character, a space.
  const Case cases[] = {
      {"ec<Right><Enter>", "echo two"},
      {"ec<End><Enter>", "echo two"},
      {"echo o<Right><Enter>", "echo one"},
      {"ec<Left><Right><Enter>", "ec"},
      {"ec<Right>!<Enter>", "echo two!"},
      {"ech<Right><Right><Enter>", "echo two"},
      {"<Right><Enter>", "c"},
      {"ec<F1><Enter>", "ec "},
  };
  for (const auto& c : cases) {
    Editing e = rememberingEditor({"dir /w", "echo one", "echo two", "cd x"});
    e.ed.showSuggestions(true);
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }
  Editing off = rememberingEditor({"echo one", "cd x"});
  EXPECT_EQ(off.line("ec<Right><Enter>"), "ec ");
}

TEST(LineEditor, SuggestionIsDimClippedAndGoneWhenTheLineIsEntered) {
  Editing e = rememberingEditor({"echo 0123456789"});
  e.ed.showSuggestions(true);
  e.keys->cols = 10;
  ASSERT_TRUE(e.read("ec<Enter>", "> "));
  const auto& w = e.keys->writes;
  ASSERT_GE(w.size(), 3u);
  // "> ec" takes 4 columns; 5 of the 6 before the edge show the rest.
  const std::string shown =
      "> ec" + std::string(kSuggestionOn) + "ho 01" + std::string(kSuggestionOff) + "\x1b[5G";
  // The last three writes are the draw after "c", the final draw made on Enter and the line break.
  // The last column stays free, and \x1b[5G puts the cursor back right after "ec", before the
  // suggestion.
  EXPECT_NE(w[w.size() - 3].find(shown), std::string::npos) << w[w.size() - 3];
  EXPECT_EQ(w[w.size() - 2].find(kSuggestionOn), std::string::npos);
}

TEST(LineEditor, NoSuggestionAwayFromTheEnd) {
  Editing e = rememberingEditor({"echo one"});
  e.ed.showSuggestions(true);
  ASSERT_TRUE(e.read("ec<Left><Enter>"));
  const auto& w = e.keys->writes;
  EXPECT_NE(w[w.size() - 4].find(kSuggestionOn), std::string::npos);  // after "ec"
  EXPECT_EQ(w[w.size() - 3].find(kSuggestionOn), std::string::npos);  // after Left
}

TEST(LineEditor, HistoryList) {
  // The list opens on the newest command, and a page is the 11 rows it shows on 24, so PgUp goes
  // from 29 to 18. Enter runs the choice, while Left and Right only put it on the line, so one
  // more Enter is needed. The first Ctrl+C closes the list and the second interrupts the line.
  const Case cases[] = {
      {"<F7><Enter>", "cmd29"},
      {"<F7><Up><Enter>", "cmd28"},
      {"<F7><Home><Right>x<Enter>", "cmd0x"},
      {"<F7><PgUp><Left><Enter>", "cmd18"},
      {"<F7><Down><End><PgDn><Enter>", "cmd29"},
      {"<F7><Up><Esc>x<Enter>", "x"},
      {"<F7><F9>3<Enter><Enter>", "cmd3"},
      {"<F7><CtrlC><CtrlC>", "error: interrupted"},
  };
  for (const auto& c : cases) {
    Editing e(numbered(30));
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }

  Editing e(numbered(30));
  e.line("<F7><Esc><Enter>");
  // Write 0 is the draw of the empty line, so write 1 is the list.
  const std::string& list = e.keys->writes.at(1);
  EXPECT_NE(list.find("\r\n  19: cmd19"), std::string::npos) << list;
  EXPECT_NE(list.find("\r\n> 29: cmd29"), std::string::npos) << list;
  EXPECT_EQ(list.find("18: cmd18"), std::string::npos) << list;
}

TEST(LineEditor, HistoryListDelete) {
  // Deleting "b" moves the choice to "c", which Enter runs without a second entry for it. Deleting
  // the only command closes the list, so the x that follows is typed into the line.
  Editing e({"a", "b", "c"});
  EXPECT_EQ(e.line("<F7><Up><Del><Enter>"), "c");
  EXPECT_EQ(e.ed.history().cmds, (std::vector<std::string>{"a", "c"}));

  Editing single({"a"});
  EXPECT_EQ(single.line("<F7><Del>x<Enter>"), "x");
  EXPECT_EQ(single.ed.history().cmds, (std::vector<std::string>{"x"}));
}

TEST(LineEditor, TabCyclesThroughCandidates) {
  int calls = 0;
  Completer complete = [&calls](std::string_view before) {
    ++calls;
    std::string b(before);
    return std::vector<std::string>{b + "1", b + "2", b + "3"};
  };
  // Typing ends the cycle, so the Tab after "a1b" asks again and gives "a1b1". The completer sees
  // only the text before the cursor, and its candidate replaces the whole line: with the cursor
  // after the a in "ab", the b is dropped.
  const Case cases[] = {
      {"a<Tab><Enter>", "a1"},
      {"a<Tab><Tab><Tab><Enter>", "a3"},
      {"a<Tab><Tab><Tab><Tab><Enter>", "a1"},
      {"a<Tab>b<Tab><Enter>", "a1b1"},
      {"ab<Left><Tab><Enter>", "a1"},
  };
  for (const auto& c : cases) {
    Editing e({}, complete);
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }
  Editing none({}, [](std::string_view) { return std::vector<std::string>{}; });
  EXPECT_EQ(none.line("ab<Tab><Enter>"), "ab");
}

TEST(LineEditor, EndsOfTheLine) {
  Editing e;
  auto got = e.read("dir<Left><CtrlC>", "C:\\>");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().is(harbex::ErrKind::Interrupted));
  EXPECT_EQ(e.keys->writes.back(), "^C\r\n");
  EXPECT_TRUE(e.ed.history().empty());

  // A read cut off by the terminal's error must leave nothing behind: the next line starts empty,
  // and the history ends up with one "dir".
  auto cut = e.read("dir");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "no more keys");

  EXPECT_EQ(*e.read("dir<Enter>"), "dir");
  EXPECT_EQ(e.keys->writes.back(), "\r\n");
  EXPECT_EQ(e.ed.history().cmds, std::vector<std::string>{"dir"});
}

TEST(LineEditor, CursorShapeFollowsOverwrite) {
  Editing e;
  e.line("a<Ins>b<Enter>");
  // Writes 0 and 1 are the empty line and the "a"; write 2 switches to a steady block for
  // overwrite mode. \x1b[0 q restores the terminal's default shape, also when the read ends in an
  // error, so that overwrite's cursor doesn't outlast the line.
  EXPECT_EQ(e.keys->writes.at(2), "\x1b[2 q");
  EXPECT_EQ(e.keys->writes.back(), "\x1b[0 q");

  Editing cut;
  (void)cut.read("<Ins>");
  EXPECT_EQ(cut.keys->writes.back(), "\x1b[0 q");
}

TEST(LineEditor, Redraw) {
  struct DrawCase {
    int cols;
    const char* prompt;
    const char* keys;
    const char* lastDraw;
  };
  // A draw returns to column 1, climbs to the prompt's row, erases from there down, writes the
  // text and places the cursor, with columns counted from 1. At width 10, "> abcdefghijkl" takes
  // 14 columns, so the cursor is on the second row at column 5, and the next draw must climb one
  // row. Text of exactly 10 columns needs its own line break, as a terminal holds the cursor at
  // the edge until more is written.
  const DrawCase cases[] = {
      {80, "C:\\>", "", "\r\x1b[JC:\\>\x1b[5G"},
      {80, "", "", "\r\x1b[J\r"},
      {1, "> ", "ab<Left>", "\r\x1b[J> ab\x1b[4G"},
      {80, "> ", "a<CtrlZ>", "\r\x1b[J> a^Z\x1b[6G"},
      // The line wraps; edits in the second row stay there.
      {10, "> ", "abcdefghijkl", "\r\x1b[1A\x1b[J> abcdefghijkl\x1b[5G"},
      {10, "> ", "abcdefghijkl<Home>", "\r\x1b[1A\x1b[J> abcdefghijkl\x1b[1A\x1b[3G"},
      {10, "> ", "abcdefghijkl<Left><Left><Left>X",
       "\r\x1b[1A\x1b[J> abcdefghiXjkl\x1b[3G"},
      // Text that fills its last row exactly moves on to the next row.
      {10, "> ", "abcdefgh", "\r\x1b[J> abcdefgh\r\n\r"},
      {10, "> ", "abcdefgh<Left>", "\r\x1b[1A\x1b[J> abcdefgh\r\n\x1b[1A\x1b[10G"},
      {10, "> ", "abcdefgh<Left><Right>", "\r\x1b[J> abcdefgh\r\n\r"},
      // A wide character that does not fit in the last column goes below.
      {10, "> ", "abcdefg中", "\r\x1b[J> abcdefg中\x1b[3G"},
      // A question shows below the line; the cursor stays at its end.
      {10, "> ", "abcdefghijkl<Home><F4>",
       "\r\x1b[J> abcdefghijkl\r\nEnter cha"},
  };
  for (const auto& c : cases) {
    Editing e;
    e.keys->cols = c.cols;
    (void)e.read(c.keys, c.prompt);
    EXPECT_EQ(e.keys->writes.back(), c.lastDraw) << c.keys;
  }
}

// Colour sequences in the prompt take no columns; after the terminal wrapped
// the line again at a new width, the redraw climbs to the prompt's row as it
// is now.
TEST(LineEditor, PromptSequencesAndWidthChanges) {
  Editing e;
  e.keys->cols = 20;
  (void)e.read("abcdefghijklmnop<Home>", "\x1b[1;32m> \x1b[0m");
  EXPECT_EQ(e.keys->writes.back(),
            "\r\x1b[J\x1b[1;32m> \x1b[0mabcdefghijklmnop\x1b[3G");

  // The cursor was at the end, column 18 of the first row; at 8 columns the
  // terminal shows that row as three, with the cursor on the last.
  Editing n;
  n.keys->cols = 20;
  n.keys->keys = script("abcdefghijklmnop");
  n.keys->keys.push_back(-8);
  // End leaves the cursor where it is and serves only to cause a draw at the new width. The cursor
  // was 18 columns from the prompt's start: 18 / 8 is 2 rows to climb, with 2 columns left over,
  // hence \x1b[3G.
  n.keys->keys.push_back(kCodeEnd);
  (void)n.ed.readLine("> ");
  EXPECT_EQ(n.keys->writes.back(), "\r\x1b[2A\x1b[J> abcdefghijklmnop\x1b[3G");
}

TEST(LineEditor, RedrawAfterQuestionClimbsOverIt) {
  // The line takes two rows and the question a third, with the cursor on it, so the redraw after
  // Escape climbs two rows.
  Editing e;
  e.keys->cols = 10;
  (void)e.read("abcdefghijkl<F4><Esc>", "> ");
  EXPECT_EQ(e.keys->writes.back(), "\r\x1b[2A\x1b[J> abcdefghijkl\x1b[5G");
}

}  // namespace
}  // namespace qorsh

namespace qorsh {
namespace {

// The prompt reads through the editor; answers to questions neither enter
// the command history nor recall it.
TEST(LineEditorAtThePrompt, LinesAndAnswers) {
  auto keys = std::make_shared<FakeKeys>();
  Shell sh;
  sh.term = keys;
  sh.editor = std::make_shared<LineEditor>(keys);

  keys->keys = script("dir<Enter>");
  EXPECT_EQ(*readPromptLine(sh, "C:\\>"), "dir");
  keys->keys = script("<Up>y<Enter>");
  EXPECT_EQ(*readAnswer(sh, "Terminate batch job (Y/N)? "), "y");
  keys->keys = script("<Up><Enter>");
  EXPECT_EQ(*readPromptLine(sh, "C:\\>"), "dir");
  EXPECT_EQ(sh.editor->history().cmds, std::vector<std::string>{"dir"});
  // An answer neither searches the commands nor joins them.
  keys->keys = script("<CtrlR>di<Enter>");
  EXPECT_EQ(*readAnswer(sh, "Terminate batch job (Y/N)? "), "");
  // The two prompt lines are both kept here although they are equal, while the history above holds
  // "dir" once. Neither answer appears in either.
  EXPECT_EQ(sh.editor->past(), (std::vector<std::string>{"dir", "dir"}));

  keys->keys = script("di<CtrlC>");
  auto cut = readPromptLine(sh, "C:\\>");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().is(harbex::ErrKind::Interrupted));
}

TEST(LineEditor, MenuOfCompletions) {
  // Switches of a command "x": the first Tab completes what they begin
  // with, the second opens the menu.
  MenuCompleter menu = [](std::string_view before) {
    CompletionSet set;
    set.commonFirst = true;
    for (auto [sw, note] : {std::pair{"/ab", "one"}, {"/ac", "two"}, {"/b", "three"}}) {
      std::string line = std::string("x ") + sw;
      if (line.starts_with(before)) set.items.push_back({line, sw, note});
    }
    return set;
  };
  // The three switches share no more than "x /", so the first Tab changes nothing there. The
  // second Tab opens the menu on the first candidate, and further moves wrap at both ends. Enter
  // takes the choice and ends the line at once. Escape brings back the text from before the menu,
  // while another key keeps the choice and then does its work: z gives "x /acz".
  const Case cases[] = {
      {"x /<Tab><Enter>", "x /"},
      {"x /a<Tab><Enter>", "x /a"},
      {"x /b<Tab><Enter>", "x /b"},
      {"x /<Tab><Tab><Enter>", "x /ab"},
      {"x /<Tab><Tab><Tab><Enter>", "x /ac"},
      {"x /<Tab><Tab><Down><Down><Down><Enter>", "x /ab"},
      {"x /<Tab><Tab><Up><Enter>", "x /b"},
      {"x /<Tab><Tab><Tab><STab><Right><Left><Enter>", "x /ab"},
      {"x /<Tab><Tab><Down><Esc><Enter>", "x /"},
      {"x /<Tab><Tab><Down>z<Enter>", "x /acz"},
      {"x /a<Tab><Tab><Tab><Bs><Enter>", "x /a"},
  };
  for (const auto& c : cases) {
    Editing e;
    e.ed.setMenuCompleter(menu);
    EXPECT_EQ(e.line(c.keys), c.want) << c.keys;
  }

  // The menu below the line, the choice marked, the notes in a column.
  Editing e;
  e.ed.setMenuCompleter(menu);
  e.keys->keys = script("x /<Tab><Tab><Down>");
  EXPECT_FALSE(e.ed.readLine(">"));
  EXPECT_NE(e.keys->writes.back().find(">x /ac\r\n  /ab  one\r\n> /ac  two\r\n  /b   three"),
            std::string::npos)
      << e.keys->writes.back();

  // Taller than the screen, it shows the rows that fit, around the choice.
  e.keys->rows = 3;
  e.keys->keys = script("x /<Tab><Tab><Up>");
  EXPECT_FALSE(e.ed.readLine(">"));
  EXPECT_NE(e.keys->writes.back().find(">x /b\r\n  /ac  two\r\n> /b   three"), std::string::npos)
      << e.keys->writes.back();
}

TEST(LineEditor, EntriesGoOnOverLinesAndPastesComeAsTyped) {
  Editing e;
  e.ed.setContinuation([](std::string_view entry) { return entry.back() == '('; }, "More? ");
  EXPECT_EQ(e.line("a (<Enter>b<Enter>"), "a (\nb");
  const std::string& last = e.keys->writes[e.keys->writes.size() - 2];
  EXPECT_NE(last.find("a (\r\nMore? b"), std::string::npos) << last;
  // Ctrl+C gives up every line of the entry; Up brings the whole entry back.
  EXPECT_FALSE(e.read("c (<Enter>d<CtrlC>"));
  EXPECT_EQ(e.line("<Up><Enter>"), "a (\nb");
  EXPECT_EQ(e.ed.history().cmds, (std::vector<std::string>{"a (\nb"}));

  // A paste's lines, each ended by CR, LF or CR LF, are read one after
  // another, and what follows the last line end waits for more typing.
  e.keys->pastes = {"one\rtwo (\r\nthree\nfo\tur"};
  EXPECT_EQ(e.line("<Paste>"), "one");
  // The empty script adds no keys: this entry comes wholly from what the paste left waiting.
  EXPECT_EQ(e.line(""), "two (\nthree");
  EXPECT_EQ(e.line("!<Enter>"), "fo\tur!");
}

TEST(LineEditor, PaintsTheLineAsItIsDrawn) {
  Editing e;
  e.ed.setContinuation([](std::string_view entry) { return entry.back() == '('; }, "More? ");
  // The first word a built-in, what follows after a line feed quoted; a
  // character takes the paint of its first byte.
  e.ed.setPainter([](std::string_view text) {
    std::vector<Paint> paints(text.size(), Paint::None);
    // The character é takes two bytes, so these two paints colour just that one character.
    for (size_t i = 0; i < text.size() && i < 2; ++i) paints[i] = Paint::Builtin;
    // Without a line feed find gives npos, which is larger than any size, so the loop doesn't run.
    for (size_t i = text.find('\n'); i < text.size(); ++i) paints[i] = Paint::Quoted;
    return paints;
  });
  EXPECT_EQ(e.line("é x (<Enter>b<Enter>"), "é x (\nb");
  const std::string& last = e.keys->writes[e.keys->writes.size() - 2];
  // The paint is reset before the line break and set again after "More? ", so the prompt of the
  // second line stays uncoloured.
  EXPECT_NE(last.find("\x1b[0;1;32mé\x1b[0m x (\r\nMore? \x1b[0;33mb\x1b[0m"), std::string::npos)
      << last;
}

}  // namespace
}  // namespace qorsh
