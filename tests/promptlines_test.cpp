// Entries over several lines at the prompt ("More? "), pastes of several
// lines, the menu of a command's switches and the colours of the line
// being typed, in a real terminal (tmux).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/styled_text.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::StyledText;
using e2e::TmuxSession;

class PromptLinesE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    std::filesystem::create_directory(dir.path() + "/work");
    std::filesystem::create_directory(dir.path() + "/state");
    std::filesystem::create_directory(dir.path() + "/bin");
  }

  std::unique_ptr<TmuxSession> start(std::vector<std::string> env = {},
                                     std::vector<std::string> unset = {"NO_COLOR"},
                                     int rows = 30) {
    env.push_back("XDG_STATE_HOME=" + dir.path() + "/state");
    env.push_back("PATH=" + dir.path() + "/bin");
    unset.push_back("PATHEXT");
    auto t = std::make_unique<TmuxSession>(
        std::vector<std::string>{QORSH_BINARY},
        e2e::TmuxOptions{
            .cols = 100, .rows = rows, .dir = dir.path() + "/work", .env = env, .unset = unset});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(prompt())) << t->screen();
    return t;
  }

  std::string prompt() const { return dir.shellPath() + "\\work>"; }

  // Types a line and Enter.
  static void enter(TmuxSession& t, const std::string& line) {
    t.type(line);
    t.keys({"Enter"});
  }

  e2e::TempDir dir;
};

TEST_F(PromptLinesE2E, BlockAndCaretContinueAfterMore) {
  auto t = start();
  // A block open at the line's end goes on over the lines typed after it.
  enter(*t, "if 1==1 (");
  ASSERT_TRUE(t->waitFor(prompt() + "if 1==1 (\nMore?\n")) << t->screen();
  enter(*t, "echo first-of-block");
  ASSERT_TRUE(t->waitFor("More? echo first-of-block\nMore?\n")) << t->screen();
  enter(*t, "echo second-of-block");
  ASSERT_TRUE(t->waitFor("More? echo second-of-block\nMore?\n")) << t->screen();
  const std::string open = t->screen();
  EXPECT_EQ(open.find("first-of-block\n"), open.find("first-of-block\nMore?"))
      << "nothing runs before the block is closed:\n" << open;
  enter(*t, ")");
  ASSERT_TRUE(t->waitFor("More? )\nfirst-of-block\nsecond-of-block\n")) << t->screen();

  // A caret at the end joins the next line as a batch file's reader does;
  // a doubled one is a caret of its own and ends the line.
  enter(*t, "echo ab^");
  ASSERT_TRUE(t->waitFor(prompt() + "echo ab^\nMore?\n")) << t->screen();
  enter(*t, "cd");
  ASSERT_TRUE(t->waitFor("More? cd\nabcd\n")) << t->screen();
  enter(*t, "echo \"q^\" two^^");
  ASSERT_TRUE(t->waitFor("\n\"q^\" two^\n")) << t->screen();

  // Ctrl+C at "More? " gives up the whole entry.
  enter(*t, "(echo never-run");
  ASSERT_TRUE(t->waitFor("(echo never-run\nMore?\n")) << t->screen();
  t->type("echo nor-this");
  t->keys({"C-c"});
  ASSERT_TRUE(t->waitFor("More? echo nor-this^C\n" + prompt())) << t->screen();
  enter(*t, "echo after-cancel");
  ASSERT_TRUE(t->waitFor("\nafter-cancel\n")) << t->screen();
  EXPECT_EQ(t->screen().find("\nnever-run"), std::string::npos) << t->screen();

  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, EntryOfSeveralLinesIsRecalledWholeAndEdited) {
  auto t = start();
  enter(*t, "for %a in (x y) do (");
  enter(*t, "echo got-%a");
  enter(*t, ")");
  ASSERT_TRUE(t->waitFor("\ngot-x\ngot-y\n")) << t->screen();
  enter(*t, "cls");
  ASSERT_TRUE(t->waitUntil([&] { return t->screen().find("got-x") == std::string::npos; }))
      << t->screen();
  ASSERT_TRUE(t->waitFor(prompt())) << t->screen();
  const int top = t->cursor().second;

  // Up gives the whole entry back, each line after its prompt.
  t->keys({"Up", "Up"});
  ASSERT_TRUE(t->waitFor(prompt() + "for %a in (x y) do (\nMore? echo got-%a\nMore? )\n"))
      << t->screen();
  EXPECT_EQ(t->cursor(), std::make_pair(7, top + 2));
  // Edited in its last line and run again (what follows the block is
  // still the body of the FOR).
  t->keys({"BSpace"});
  t->type(") & echo edited");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("More? ) & echo edited\ngot-x\nedited\ngot-y\nedited\n")) << t->screen();

  // In the history it is one entry: one Up back is the edited one, the
  // next the line before.
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor("\nMore? ) & echo edited\n")) << t->screen();
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor(prompt() + "cls\n")) << t->screen();
  t->keys({"Escape"});
  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, PasteOfSeveralLinesRunsThemOneAfterAnother) {
  auto t = start();
  // The lines run in order, a block among them; the last line, without a
  // line end, waits on the prompt to be edited.
  t->paste("echo one\nif 1==1 (\necho two\n) else (\necho not\n)\necho ab^\ncd\necho left-on-line");
  ASSERT_TRUE(t->waitFor(prompt() + "echo left-on-line")) << t->screen();
  std::string s = t->screen();
  EXPECT_NE(s.find(prompt() + "echo one\none\n"), std::string::npos) << s;
  EXPECT_NE(s.find(prompt() + "if 1==1 (\nMore? echo two\nMore? ) else (\nMore? echo not\nMore? )\ntwo\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(prompt() + "echo ab^\nMore? cd\nabcd\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("\nnot\n"), std::string::npos) << s;
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("\nleft-on-line\n")) << t->screen();
  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, SwitchMenuOfDirAndXcopy) {
  dir.write("work/f1.txt", "1");
  dir.write("work/f2.txt", "2");
  auto t = start({}, {"NO_COLOR"}, 14);
  // The first Tab completes what the switches begin with ("/": nothing
  // more); the second shows them all with what each does.
  t->type("dir /");
  t->keys({"Tab"});
  t->keys({"Tab"});
  ASSERT_TRUE(t->waitFor(prompt() + "dir /A\n> /A  attributes: D folders, -D files\n"
                         "  /B  bare names\n  /O  order: N S D G, - reverses\n  /S  subfolders too\n"))
      << t->screen();
  // Tab, the arrows and Shift+Tab move; Enter takes the choice.
  t->keys({"Tab", "Down", "Down", "Up", "BTab"});
  ASSERT_TRUE(t->waitFor(prompt() + "dir /B\n  /A  attributes: D folders, -D files\n> /B  bare names\n"))
      << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(prompt() + "dir /B\nf1.txt\nf2.txt\n")) << t->screen();
  enter(*t, "cls");
  ASSERT_TRUE(t->waitGone("f1.txt")) << t->screen();

  // All of XCOPY's in a menu taller than the screen, which scrolls with the
  // choice; Escape closes it and gives the line back. The descriptions
  // stand in one column after the longest switch.
  t->type("xcopy /");
  t->keys({"Tab", "Tab"});
  ASSERT_TRUE(t->waitFor("> /A         archive-marked files (no effect)\n"
                         "  /M         archive-marked, then unmark (no effect)\n"))
      << t->screen();
  EXPECT_EQ(t->screen().find("/Z "), std::string::npos) << t->screen();
  t->keys({"Up"});
  ASSERT_TRUE(t->waitFor("  /EXCLUDE   skip names listed in files\n"
                         "> /COMPRESS  compress on the network (no effect)\n"))
      << t->screen();
  EXPECT_EQ(t->screen().find("/A "), std::string::npos) << t->screen();
  EXPECT_NE(t->screen().find(prompt() + "xcopy /COMPRESS\n"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("compress on")) << t->screen();
  EXPECT_NE(t->screen().find(prompt() + "xcopy /\n"), std::string::npos) << t->screen();

  // In lower case when begun so; a typed character takes the choice.
  t->type("e");
  t->keys({"Tab", "Tab", "Down"});
  ASSERT_TRUE(t->waitFor("  /e        subfolders, empty ones too\n> /exclude  skip names listed in files\n"))
      << t->screen();
  t->type(":");
  ASSERT_TRUE(t->waitFor(prompt() + "xcopy /exclude:\n")) << t->screen();
  EXPECT_EQ(t->screen().find("empty ones"), std::string::npos) << t->screen();

  // Files get the same menu when the first Tab found several.
  t->keys({"Escape"});
  t->type("type f");
  t->keys({"Tab"});
  ASSERT_TRUE(t->waitFor(prompt() + "type f1.txt\n")) << t->screen();
  t->keys({"Tab"});
  ASSERT_TRUE(t->waitFor(prompt() + "type f2.txt\n  f1.txt\n> f2.txt\n")) << t->screen();
  t->keys({"Escape", "Escape"});
  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, LineIsColouredByWhatEachPartIs) {
  for (const char* name : {"bin/qzprog", "bin/qzbatch.bat"}) {
    std::string path = dir.write(name, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  auto t = start();
  enter(*t, "set QZSET=1");
  ASSERT_TRUE(t->waitFor(prompt() + "set QZSET=1\n\n" + prompt())) << t->screen();
  // Types a line, and gives its row's styles once the end of it shows.
  auto typed = [&](const std::string& line) {
    t->type(line);
    EXPECT_TRUE(t->waitFor(prompt() + line + "\n")) << t->screen();
    return StyledText(t->styledScreen());
  };
  struct Want {
    const char* piece;
    const char* style;
  };
  auto expectStyles = [&](const StyledText& s, const std::vector<Want>& wants) {
    // After the prompt, whose name of a scratch directory may hold anything.
    size_t from = s.text.rfind(prompt()) + prompt().size();
    for (const Want& w : wants) EXPECT_EQ(s.of(w.piece, from), w.style) << w.piece << "\n" << s.text;
  };

  expectStyles(typed("echo \"quoted\" %QZSET% %QZUNSET% 2>err.txt & qzprog"),
               {
                   {"echo", "1;32"},         // a built-in
                   {"\"quoted\"", "33"},
                   {"%QZSET%", "35"},         // defined
                   {"%QZUNSET%", "4;35"},     // not
                   {"2>", "1;33"},
                   {"err.txt", "4"},
                   {" & ", "mixed"},
                   {"&", "1;36"},
                   {"qzprog", "32"},          // a program on PATH
               });
  t->keys({"Escape"});
  expectStyles(typed("qzprog || qzbatch && qzmissing | rem comment text"),
               {
                   {"||", "1;36"},
                   {"qzbatch", "36"},         // a batch file, by PATHEXT
                   {"&&", "1;36"},
                   {"qzmissing", "1;31"},     // runs nothing
                   {"|", "1;36"},
                   {"rem", "1;32"},
                   {" comment text", "90"},
               });
  t->keys({"Escape"});

  StyledText block = typed("(echo a) & if 1==1 echo b");
  expectStyles(block, {{"(", "1"}, {")", "1"}, {"if", "1;34"}, {"==", "1;34"}});
  t->keys({"Escape"});
  expectStyles(typed(":mylabel"), {{":mylabel", "1;35"}});
  t->keys({"Escape"});
  // A line the parser rejects shows where; what comes before keeps its
  // colours.
  StyledText wrong = typed("if 1 neither 2 echo x");
  expectStyles(wrong, {{"if", "1;34"}, {"n", "1;37;41"}, {"either", ""}});
  t->keys({"Escape"});
  enter(*t, "exit");
  ASSERT_TRUE(t->waitExit()) << t->screen();
}

TEST_F(PromptLinesE2E, NoColourWhereItIsNotWanted) {
  // Each setting alone, the others out of the way.
  const std::vector<std::pair<std::string, std::vector<std::string>>> settings = {
      {"NO_COLOR=1", {}}, {"QORSH_COLOR=off", {"NO_COLOR"}}, {"TERM=dumb", {"NO_COLOR"}}};
  for (const auto& [setting, unset] : settings) {
    auto t = start({setting}, unset);
    t->type("echo \"x\" & qzmissing");
    ASSERT_TRUE(t->waitFor(prompt() + "echo \"x\" & qzmissing\n")) << t->screen();
    EXPECT_EQ(t->styledScreen().find("\x1b["), std::string::npos) << setting << "\n" << t->styledScreen();
    t->keys({"Escape"});
    enter(*t, "exit");
    ASSERT_TRUE(t->waitExit()) << t->screen();
  }
}

}  // namespace
