// EDIT in a real terminal where users met faults: a crash after replacing
// an upward selection, colours under /B, wide characters in dialog fields
// and under shadows, pastes into fields, a 20-column terminal, tab
// characters, files the user may not write, and the terminal going away
// while a dialog, a menu or help is open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "tests/edit_e2e.h"

namespace {

using e2e::position;
using e2e::TmuxSession;
using namespace std::chrono_literals;

class EditFaultsE2E : public e2e::EditFixture {
 protected:
  EditFaultsE2E() : EditFixture(Modes{.dir = 0755, .home = 0777}) {}

  std::unique_ptr<TmuxSession> edit(const std::string& args, int cols = 80, int rows = 24,
                                    std::vector<std::string> before = {},
                                    std::vector<std::string> env = {}) {
    before.insert(before.end(), {QORSH_BINARY, "/c", "edit " + args});
    env.insert(env.end(), {"HOME=" + home, "ASAN_OPTIONS=handle_segv=0"});
    return launch(before, cols, rows, env, {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "USERPROFILE"},
                  position(1, 1));
  }
};

TEST_F(EditFaultsE2E, ReplacingAnUpwardSelectionLeavesTheAnchorInTheText) {
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "line\n";
  dir.write("many.txt", many);
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::string> select;
  };
  const Case cases[] = {
      {"Enter, Shift+PgUp in a new file", "new.txt", {"Enter", "S-PPage"}},
      {"Ctrl+Shift+Home over 3000 lines", "many.txt", {"C-End", "C-S-Home"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = edit(c.file);
    t->keys(c.select);
    t->type("d");
    ASSERT_TRUE(t->waitFor(position(1, 2))) << t->screen();
    // Options > Display..., OK: reads the anchor's line.
    t->keys({"Escape"});
    ASSERT_TRUE(t->waitFor("Enter=Display Menu")) << t->screen();
    t->keys({"M-o"});
    t->type("d");
    ASSERT_TRUE(t->waitFor("Tab Stops:")) << t->screen();
    t->keys({"Enter"});
    ASSERT_TRUE(t->waitGone("Tab Stops:")) << t->screen();
    t->type("x");
    ASSERT_TRUE(t->waitFor(position(1, 3))) << t->screen();
    leave(*t);
  }
}

TEST_F(EditFaultsE2E, MonochromeDrawsInTheTerminalsOwnColours) {
  dir.write("f.txt", "some text\n");
  auto t = edit("/B f.txt", 80, 24, {}, {"TERM=xterm-256color"});
  t->startRecording();
  // A resize repaints everything.
  t->resize(70, 20);
  ASSERT_TRUE(t->waitRecorded([](const std::string& out) { return out.find("00001:001") != std::string::npos; }))
      << t->screen();
  std::string out = t->recorded();
  std::string colour;
  EXPECT_FALSE(RE2::PartialMatch(out, R"((\x1b\[(?:[0-9;]*;)?[34][0-9](?:;[0-9;]*)?m))", &colour))
      << "a colour was set: " << colour;
  EXPECT_NE(out.find("\x1b[7m"), std::string::npos) << "reverse video draws the bars";
  leave(*t);
}

TEST_F(EditFaultsE2E, DialogFieldsCountCellsAndTakePastes) {
  dir.write("f.txt", "say hello\n中文字 here\n");
  auto t = edit("f.txt");
  // The Find dialog (64 wide) on 80 columns: its field starts at column 23.
  t->keys({"C-f"});
  ASSERT_TRUE(t->waitFor("Find What:")) << t->screen();
  t->type("中文字");
  ASSERT_TRUE(t->waitUntil([&] { return t->cursor().first == 23 + 6; }))
      << t->cursor().first << "\n" << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(position(2, 7))) << t->screen();
  // A paste replaces the proposed text and takes its first line only.
  t->keys({"C-f"});
  ASSERT_TRUE(t->waitFor("Find What:")) << t->screen();
  t->paste("hello\nworld");
  ASSERT_TRUE(t->waitFor("│hello ")) << t->screen();
  EXPECT_EQ(t->screen().find("world"), std::string::npos) << t->screen();
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor(position(1, 10))) << t->screen();
  leave(*t);
}

// "é" written as e + U+0301 shows in one cell, as the terminal draws it,
// and the columns after it count it once.
TEST_F(EditFaultsE2E, ACombiningMarkTakesItsBasesCell) {
  dir.write("f.txt", "cafe\xcc\x81 ok\n");
  auto t = edit("f.txt");
  ASSERT_TRUE(t->waitFor("cafe\xcc\x81 ok ")) << t->screen();
  EXPECT_EQ(t->screen().find("e?"), std::string::npos) << t->screen();
  t->keys({"End"});
  ASSERT_TRUE(t->waitFor(position(1, 8))) << t->screen();
  t->type("!");
  ASSERT_TRUE(t->waitFor("cafe\xcc\x81 ok! ")) << t->screen();
  t->keys({"Home", "Right", "Right", "Right", "Right"});
  ASSERT_TRUE(t->waitFor(position(1, 5))) << t->screen();
  leave(*t);
}

TEST_F(EditFaultsE2E, WideCharactersShowUnderAShadow) {
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "中";
  std::string text;
  for (int i = 0; i < 20; ++i) text += wide + "\n";
  dir.write("f.txt", text);
  auto t = edit("f.txt");
  // Go To Line, 40 by 9, stands on columns 20 to 59 and rows 7 to 15: its
  // shadow on columns 60 and 61 and on row 16.
  t->keys({"C-g"});
  ASSERT_TRUE(t->waitFor("Line number:")) << t->screen();
  EXPECT_NE(t->row(10).find("│ 中中中中中中中中中"), std::string::npos) << t->screen();
  EXPECT_NE(t->row(16).find("│中中中中中中中中中中中中中中中中中中中中中中中中中中中中中中"), std::string::npos)
      << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("Line number:")) << t->screen();
  leave(*t);
}

TEST_F(EditFaultsE2E, ATwentyColumnTerminal) {
  auto t = edit("", 20, 12);
  // The File menu stays on the screen, without its shortcuts.
  t->keys({"M-f"});
  ASSERT_TRUE(t->waitFor("Save As...")) << t->screen();
  std::string box = t->row(1);
  EXPECT_EQ(box.rfind("┌", 0), 0u) << t->screen();
  EXPECT_EQ(t->screen().find("Ctrl+"), std::string::npos) << t->screen();
  // The Help menu too, though its title is past the edge.
  t->keys({"Left"});
  ASSERT_TRUE(t->waitFor("Getting Started")) << t->screen();
  EXPECT_NE(t->row(1).find("┐"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("Getting Started")) << t->screen();
  // Help wraps its text at blanks, its title cut inside the frame.
  t->keys({"F1"});
  ASSERT_TRUE(t->waitFor("Velmo edits one")) << t->screen();
  EXPECT_NE(t->screen().find("│ text file at a"), std::string::npos) << t->screen();
  EXPECT_EQ(t->row(1).rfind("┌", 0), 0u) << t->screen();
  EXPECT_NE(t->row(1).find("┐"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("Velmo edits one")) << t->screen();
  // A dialog is cut at the edge, its field's cursor on the screen.
  t->keys({"C-f"});
  ASSERT_TRUE(t->waitFor("Find")) << t->screen();
  t->type("abcdefghijklmnopqrstuvwxyz");
  ASSERT_TRUE(t->waitFor("yz")) << t->screen();
  EXPECT_LT(t->cursor().first, 19) << t->screen();
  EXPECT_EQ(t->row(1).substr(t->row(1).size() - 3), "┐") << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor("00001:001")) << t->screen();
  leave(*t);
}

TEST_F(EditFaultsE2E, MenusShowKeysATerminalSendsAndTheyWork) {
  dir.write("f.txt", "a b a\n");
  auto t = edit("f.txt");
  t->keys({"M-s"});
  ASSERT_TRUE(t->waitFor("Finds text")) << t->screen();
  EXPECT_TRUE(RE2::PartialMatch(t->row(5), R"(Replace\.\.\. +Ctrl\+R )")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("Finds text")) << t->screen();
  t->keys({"C-r"});
  ASSERT_TRUE(t->waitFor("Replace With")) << t->screen();
  t->type("a");
  t->keys({"Tab"});
  t->type("c");
  t->keys({"M-a"});
  ASSERT_TRUE(t->waitFor("2 occurrences changed")) << t->screen();
  t->keys({"Enter"});
  // Save As by the keys its menu shows.
  t->keys({"C-k"});
  t->type("s");
  ASSERT_TRUE(t->waitFor("Save As")) << t->screen();
  t->type("g.txt");
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("G.TXT")) << t->screen();
  EXPECT_EQ(dir.read("g.txt"), "c b c\n");
  leave(*t);
}

TEST_F(EditFaultsE2E, HelpSaysWhatTheProgramDoes) {
  auto t = edit("");
  t->keys({"M-h"});
  t->type("c");
  ASSERT_TRUE(t->waitFor("HELP: Key Codes")) << t->screen();
  EXPECT_NE(t->screen().find("A dash: the key cannot be sent there."), std::string::npos) << t->screen();
  EXPECT_EQ(t->screen().find(".md"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("HELP:")) << t->screen();
  // Undo's topic, from the Edit menu by F1.
  t->keys({"M-e"});
  ASSERT_TRUE(t->waitFor("Takes back the last change")) << t->screen();
  t->keys({"F1"});
  ASSERT_TRUE(t->waitFor("HELP: Undo")) << t->screen();
  EXPECT_NE(t->screen().find("one change of up to 40"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitGone("HELP:")) << t->screen();
  // And it is so: 45 letters typed are two steps, of 40 and of 5.
  t->type(std::string(45, 'a'));
  ASSERT_TRUE(t->waitFor(position(1, 46))) << t->screen();
  t->keys({"C-z"});
  ASSERT_TRUE(t->waitFor(position(1, 41))) << t->screen();
  t->keys({"C-z"});
  ASSERT_TRUE(t->waitFor(position(1, 1))) << t->screen();
  leave(*t);
}

TEST_F(EditFaultsE2E, TypesTabCharacters) {
  dir.write("Makefile", "all:\n");
  auto t = edit("Makefile");
  t->keys({"End", "Enter", "C-k", "Tab"});
  t->type("cc x.c");
  ASSERT_TRUE(t->waitFor(position(2, 15))) << t->screen();
  // Tab alone still moves to the next tab stop with blanks.
  t->keys({"Enter", "Tab"});
  t->type("y");
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitUntil([&] { return dir.read("Makefile") == "all:\n\tcc x.c\n        y\n"; }))
      << dir.read("Makefile");
  leave(*t);
}

TEST_F(EditFaultsE2E, AFileTheUserMayNotWriteIsMarked) {
  std::vector<std::string> asUser;
  if (::geteuid() == 0) asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  dir.write("locked.txt", "old\n");
  ASSERT_EQ(::chmod((dir.path() + "/locked.txt").c_str(), 0444), 0);
  auto t = edit("locked.txt", 80, 24, asUser);
  ASSERT_TRUE(t->waitFor("Read-only │ 00001:001")) << t->screen();
  t->type("x");
  ASSERT_TRUE(t->waitFor("File is read-only. Use Save As to write it")) << t->screen();
  t->type("y");
  ASSERT_TRUE(t->waitGone("File is read-only")) << t->screen();
  EXPECT_NE(t->row(2).find("xyold"), std::string::npos) << t->screen();
  leave(*t);
  EXPECT_EQ(dir.read("locked.txt"), "old\n");
}

// SIGHUP or SIGTERM while the editor waits in a dialog, a menu, help or a
// message box: a copy of the changes is written and the program ends.
TEST_F(EditFaultsE2E, AHangUpInAnyWindowKeepsTheChangesAndEnds) {
  dir.write("f.txt", "one\n");
  struct Case {
    const char* what;
    std::vector<std::string> open;
    const char* shows;
    int sig;
  };
  const Case cases[] = {
      {"Find dialog", {"C-f"}, "Find What:", SIGHUP},
      {"a menu", {"M-e"}, "Takes back the last change", SIGTERM},
      {"help", {"F1"}, "HELP: Getting Started", SIGHUP},
      {"the question before leaving", {"C-q"}, "Save it now?", SIGTERM},
      {"the file dialog", {"C-o"}, "File Name:", SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : copies()) std::filesystem::remove(f);
    auto t = edit("f.txt");
    t->type("x");
    ASSERT_TRUE(t->waitFor("xone")) << t->screen();
    t->keys(c.open);
    ASSERT_TRUE(t->waitFor(c.shows)) << t->screen();
    ASSERT_TRUE(t->signal(c.sig));
    ASSERT_TRUE(t->waitExit(5s)) << t->screen();
    EXPECT_EQ(t->exitStatus(), 128 + c.sig);
    std::vector<std::string> kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(dir.read(kept[0]).find("xone\n"), std::string::npos);
  }
  EXPECT_EQ(dir.read("f.txt"), "one\n");
}

}  // namespace
