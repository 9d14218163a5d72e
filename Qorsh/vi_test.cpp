/*
 * Tests VI on three levels: the argument parser from a table, whole commands against a scripted
 * terminal, and the colourer on its own. A command test plays keys through run() and then looks at
 * the files, the output streams, ERRORLEVEL and the count of closes. Steps inside a test build on
 * each other, since recovery copies left by one run are what a later one lists, recovers or drops.
 * Keys that run out end the session as the end of input, which keeps the copy.
 */
#include "Qorsh/vi.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Brask/editor_testing.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

namespace scr = harbex::screen;
using testkit::TestShell;

TEST(ViArgs, SwitchesCommandsAndNames) {
  struct Case {
    const char* text;
    bool view;
    bool readOnly, recover;
    std::vector<std::string> commands, files;
    std::optional<std::string> invalid;
  };
  // The fields after the view flag are readOnly, recover, commands, files and invalid. In "a -x b"
  // parsing stops at "-x", so "b" is missing from the files.
  for (const Case& c : std::initializer_list<Case>{
           {"a.txt", false, false, false, {}, {"a.txt"}, {}},
           {"", true, true, false, {}, {}, {}},
           {"/r a", false, true, false, {}, {"a"}, {}},
           {"/R a", false, true, false, {}, {"a"}, {}},
           {"-R a", false, true, false, {}, {"a"}, {}},
           {"-r a", false, false, true, {}, {"a"}, {}},
           {"+ a", false, false, false, {"$"}, {"a"}, {}},
           {"+25 +/text a", false, false, false, {"25", "/text"}, {"a"}, {}},
           {"-c \"set nu\" a\tb", false, false, false, {"set nu"}, {"a", "b"}, {}},
           // Quotes keep blanks in a name; commas and the like do not separate.
           {"\"my file.txt\" a,b;c=d -", false, false, false, {}, {"my file.txt", "a,b;c=d", "-"}, {}},
           {"a -x b", false, false, false, {}, {"a"}, "-x"},
           {"/q", false, false, false, {}, {}, "/q"},
           {"a -c", false, false, false, {}, {"a"}, "-c"},
       }) {
    ViArgs a = parseViArgs(c.text, c.view);
    EXPECT_EQ(a.readOnly, c.readOnly) << c.text;
    EXPECT_EQ(a.recover, c.recover) << c.text;
    EXPECT_EQ(a.commands, c.commands) << c.text;
    EXPECT_EQ(a.files, c.files) << c.text;
    EXPECT_EQ(a.invalid, c.invalid) << c.text;
  }
}

// A terminal that plays keys and then reports the end of input (or another
// error), and counts how often it was closed.
class ScriptedTerminal : public scr::Terminal {
 public:
  explicit ScriptedTerminal(std::string_view keys, bool endsInError = false) : endsInError_(endsInError) {
    screen_.type(keys);
  }
  scr::Caps caps() override { return screen_.caps(); }
  harbex::Status flush() override { return screen_.flush(); }
  harbex::Result<scr::Event> pollEvent() override {
    auto ev = screen_.pollEvent();
    // The scripted keys are delivered first; the failing poll that follows them is given another
    // error, so VI does not see a normal end of input.
    if (!ev && endsInError_) return harbex::makeError("the terminal is gone");
    return ev;
  }
  void setCell(int col, int row, const scr::Cell& cell) override { screen_.setCell(col, row, cell); }
  void showCursor(int col, int row, scr::Cursor shape) override { screen_.showCursor(col, row, shape); }
  std::pair<int, int> size() override { return screen_.size(); }
  harbex::Status close() override {
    // The close is counted and not passed on to screen_, so a test can check that a way out of the
    // command closes the terminal exactly once.
    ++closed;
    return {};
  }

  brask::tests::FakeScreen screen_{80, 24};
  int closed = 0;

 private:
  bool endsInError_;
};

class ViCommandTest : public testing::Test, public TestShell {
 protected:
  ViCommandTest() {
    // State directories for both kinds of host are set, so that the copies land in
    // state/qorsh/recovery under the root, where copies() looks.
    sh.setVar("XDG_STATE_HOME", root + "/state");
    sh.setVar("HOME", root);
    sh.setVar("LOCALAPPDATA", cwd + "\\state");
  }
  // Runs a VI command line on a terminal that plays keys.
  std::shared_ptr<ScriptedTerminal> run(std::string_view line, std::string_view keys, bool endsInError = false) {
    auto term = std::make_shared<ScriptedTerminal>(keys, endsInError);
    // The opener shares ownership of the terminal, so the caller can still read its count of
    // closes after the command has ended.
    sh.terminals.screen = [term]() -> harbex::Result<std::shared_ptr<scr::Terminal>> {
      return std::shared_ptr<scr::Terminal>(term);
    };
    out->clear();
    err->clear();
    sh.runLine(line);
    return term;
  }
  size_t copies() const { return names("state/qorsh/recovery").size(); }
};

TEST_F(ViCommandTest, EditsWritesAndClosesTheTerminal) {
  file("a.txt", "abc\n");
  auto term = run("VI a.txt", "x:wq<CR>");
  EXPECT_EQ(read("a.txt"), "bc\n");
  EXPECT_EQ(term->closed, 1);
  EXPECT_EQ(err->text(), "");
  EXPECT_EQ(sh.errorlevel, 0);
  // A new file is written with the host's line ends.
  run("VI new.txt", "ihi<Esc>:x<CR>");
#ifdef _WIN32
  EXPECT_EQ(read("new.txt"), "hi\r\n");
#else
  EXPECT_EQ(read("new.txt"), "hi\n");
#endif
}

TEST_F(ViCommandTest, TheEndOfInputKeepsARecoveryCopy) {
  file("a.txt", "abc\n");
  // The keys stop after the deletion with nothing written, so the file keeps its text and the
  // change lives in the copy. ERRORLEVEL still reports success.
  run("VI a.txt", "x");
  EXPECT_EQ(sh.errorlevel, 0);
  EXPECT_EQ(read("a.txt"), "abc\n");
  EXPECT_EQ(copies(), 2u);
  run("VI -r", "");
  EXPECT_EQ(out->text(), drives.windowsPath(root + "/a.txt") + "\r\n");
  // Recovered, written, and the copy is gone.
  run("VI -r a.txt", ":wq<CR>");
  EXPECT_EQ(read("a.txt"), "bc\n");
  EXPECT_EQ(copies(), 0u);
}

TEST_F(ViCommandTest, FailuresAreReportedWithTheCommandName) {
  file("a.txt", "abc\n");
  // With an error other than the end of input the same keys give ERRORLEVEL 1, and the second
  // message appears because the buffer is modified.
  auto term = run("VI a.txt", "x", true);
  EXPECT_EQ(err->text(),
            "VI: the terminal is gone\r\nVI: the changes not written are kept: VI -r recovers them\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
  EXPECT_EQ(term->closed, 1);

  mkdir("dir");
  // The screen is already open when loading fails, so this path has to close it as well.
  term = run("VIEW dir", "");
  EXPECT_EQ(err->text(), "VIEW: open dir: not a regular file\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
  EXPECT_EQ(term->closed, 1);

  run("VI -r a.txt", "");
  EXPECT_EQ(err->text(), "");  // the copy of the failed run above
  // Quitting with ":q!" drops the copy, which the next run shows by finding none; the run before
  // ended without quitting and kept it.
  run("VI -r a.txt", ":q!<CR>:q!<CR>");
  run("VI -r a.txt", "");
  EXPECT_EQ(err->text(), "VI: E305: No recovery file found for a.txt\r\n");

  sh.terminals.screen = []() -> harbex::Result<std::shared_ptr<scr::Terminal>> {
    return harbex::makeError("cannot open the terminal");
  };
  err->clear();
  sh.runLine("VI a.txt");
  EXPECT_EQ(err->text(), "VI: cannot open the terminal\r\n");
  // An opener that fails passes on its own message, whereas a missing opener is caught before an
  // open is tried.
  sh.terminals.screen = nullptr;
  err->clear();
  sh.runLine("VI a.txt");
  EXPECT_EQ(err->text(), "VI: no terminal to edit on here\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
}

}  // namespace
}  // namespace qorsh

namespace qorsh {
namespace {

TEST(ViColourer, BatchFilesGetThePromptsColoursByCharacter) {
  testkit::TestShell t;
  brask::Colourer colour = viColourer(t.sh);
  // By character, echo is 0 to 3, the quoted word 5 to 9 and the ampersand 11; counted in bytes
  // the ampersand would be at 13, as each é takes two.
  const std::u32string line = U"echo \"\u00e9t\u00e9\" & rem x";
  EXPECT_TRUE(colour("notes.txt", line).empty());
  EXPECT_TRUE(colour("bat", line).empty());
  for (const char* name : {"a.bat", "C:\\dir\\B.CMD", "x.Bat"}) {
    std::vector<brask::ColourRun> runs = colour(name, line);
    ASSERT_FALSE(runs.empty()) << name;
    // The quoted word is five characters (seven bytes) from the sixth on.
    auto quoted = std::find_if(runs.begin(), runs.end(), [](const brask::ColourRun& r) { return r.start == 5; });
    ASSERT_NE(quoted, runs.end());
    EXPECT_EQ(quoted->length, 5);
    EXPECT_EQ(quoted->fg, scr::ColorBrown);  // "33"
    EXPECT_EQ(quoted->attr, 0);
    EXPECT_EQ(runs.front().start, 0);  // "echo", a built-in: "1;32"
    EXPECT_EQ(runs.front().length, 4);
    EXPECT_EQ(runs.front().fg, scr::ColorGreen);
    EXPECT_EQ(runs.front().attr, scr::AttrBold);
    auto amp = std::find_if(runs.begin(), runs.end(), [](const brask::ColourRun& r) { return r.start == 11; });
    ASSERT_NE(amp, runs.end());
    EXPECT_EQ(amp->fg, scr::ColorCyan);  // "1;36"
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_GE(runs[i].start, runs[i - 1].start + runs[i - 1].length);
  }
  // Where the painter parts inside the bytes of one character (an invalid
  // code point, a raw byte kept as a character), the runs still follow one
  // another inside the line.
  const std::u32string odd[] = {
      U"if \"\u00a9%ta\u00c3\u00a9\" \u00ff\u00ff&&ul%1\u00dc \x02\"\U000FFFFF\u00e9((((",
      std::u32string(U"echo ") + char32_t(0xd800) + U"\"x" + char32_t(0x110000) + U"\"&"};
  // U+D800 is a surrogate and 0x110000 lies past the last code point 0x10FFFF, so both are invalid
  // characters. No run may start before the end of the one before it, and the last has to stop
  // within the line.
  for (const std::u32string& l : odd) {
    std::int64_t end = 0;
    for (const brask::ColourRun& r : colour("a.bat", l)) {
      EXPECT_GE(r.start, end);
      EXPECT_GT(r.length, 0);
      end = r.start + r.length;
    }
    EXPECT_LE(end, static_cast<std::int64_t>(l.size()));
  }
}

}  // namespace
}  // namespace qorsh
