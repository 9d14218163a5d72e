// EDIT's menus, help and recovery copies in a real terminal: qorsh runs
// Velmo inside tmux and a user opens menus by keys and the mouse, follows
// help links, and gets unsaved changes back after the editor was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/edit_e2e.h"

namespace {

using e2e::MouseAction;
using e2e::TmuxSession;

constexpr const char* kReady = "00001:001";
constexpr const char* kBarHint = "F1=Help  Enter=Display Menu  Esc=Cancel  Arrow=Next Item";
constexpr const char* kEditHint = "Press ESC to activate menus";

class EditMenuE2E : public e2e::EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    if (IsSkipped()) return;
    dir.write("f.txt", "one\ntwo\n");
  }

  std::unique_ptr<TmuxSession> edit(const std::string& args, const std::string& ready = kReady) {
    return launch({QORSH_BINARY, "/c", "edit " + args}, 80, 24,
                  {"HOME=" + home, "TERM=xterm-256color"},
                  {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "USERPROFILE"}, ready);
  }

  bool waitCopy(TmuxSession& t, const std::string& text) {
    return t.waitUntil([&] {
      for (const std::string& f : copies()) {
        if (dir.read(f).find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

  // Waits for the first row of the text window to read want.
  static bool waitLine(TmuxSession& t, int line, const std::string& want) {
    return t.waitUntil([&] { return t.row(line + 2).rfind("│" + want + " ", 0) == 0; });
  }
};

TEST_F(EditMenuE2E, MenusByKeyboard) {
  auto t = edit("f.txt");
  // Alt+letter opens a pull-down with its item's status text.
  t->keys({"M-f"});
  ASSERT_TRUE(t->waitFor("Removes the file from memory, to start a new one")) << t->screen();
  EXPECT_NE(t->row(5).find("Save As...   Ctrl+K,S"), std::string::npos) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  // F10 and the arrows: the Edit menu, then Select All by its letter.
  t->keys({"F10"});
  ASSERT_TRUE(t->waitFor(kBarHint)) << t->screen();
  t->keys({"Right"});
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("Takes back the last change")) << t->screen();
  t->type("a");
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  // Cut is enabled now; Esc opens the bar, its letter the menu.
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor(kBarHint)) << t->screen();
  t->type("e");
  ASSERT_TRUE(t->waitFor("Takes back the last change")) << t->screen();
  t->type("t");
  ASSERT_TRUE(waitLine(*t, 0, "")) << t->screen();
  EXPECT_EQ(t->row(3).substr(0, 4), "│ ") << t->screen();
  // Alt+X is no menu letter: it leaves the editor (after the question).
  t->keys({"M-x"});
  ASSERT_TRUE(t->waitFor("Loaded file is not saved. Save it now?")) << t->screen();
  t->type("n");
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(dir.read("f.txt"), "one\ntwo\n");
}

// Each menu opens by Alt and its letter, by F10 and the arrows, and by a
// click on its title, showing its first item's description.
TEST_F(EditMenuE2E, EveryMenuOpensEachWay) {
  struct Menu {
    const char* alt;
    int x;  // a column of its title
    const char* first;
  };
  const Menu menus[] = {
      {"M-f", 3, "Removes the file from memory, to start a new one"},
      {"M-e", 9, "Takes back the last change"},
      {"M-s", 15, "Finds text"},
      {"M-o", 24, "Sets the colours, the scroll bars and the tab stops"},
      {"M-h", 75, "How to start using the editor"},
  };
  auto t = edit("f.txt");
  int rights = 0;
  for (const Menu& m : menus) {
    t->keys({m.alt});
    ASSERT_TRUE(t->waitFor(m.first)) << m.alt << "\n" << t->screen();
    t->keys({"Escape"});
    ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
    t->keys({"F10"});
    ASSERT_TRUE(t->waitFor(kBarHint)) << t->screen();
    for (int i = 0; i < rights; ++i) t->keys({"Right"});
    t->keys({"Down"});
    ASSERT_TRUE(t->waitFor(m.first)) << m.alt << "\n" << t->screen();
    t->keys({"Escape"});
    ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
    t->click(m.x, 0);
    ASSERT_TRUE(t->waitFor(m.first)) << m.alt << "\n" << t->screen();
    t->keys({"Escape"});
    ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
    ++rights;
  }
}

TEST_F(EditMenuE2E, MenusByMouseAndDisabledItems) {
  auto t = edit("f.txt");
  // A press on "Edit" opens it; nothing is selected, so Cut is grey.
  t->click(8, 0);
  ASSERT_TRUE(t->waitFor("Takes back the last change")) << t->screen();
  std::string styled = t->styledScreen();
  EXPECT_NE(styled.find("\x1b[90m Cut "), std::string::npos) << styled;
  EXPECT_NE(styled.find(" Select \x1b[97mA"), std::string::npos) << styled;
  // A press on the open menu's title closes the pull-down; the bar stays.
  t->click(8, 0);
  ASSERT_TRUE(t->waitFor(kBarHint)) << t->screen();
  t->keys({"Down"});
  ASSERT_TRUE(t->waitFor("Takes back the last change")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  // Dragging to Select All and letting go there runs it.
  t->mouse(MouseAction::Press, 8, 0);
  t->mouse(MouseAction::Drag, 10, 10);
  ASSERT_TRUE(t->waitFor("Selects the whole file")) << t->screen();
  t->mouse(MouseAction::Release, 10, 10);
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  t->click(8, 0);
  ASSERT_TRUE(t->waitFor("Takes back the last change")) << t->screen();
  EXPECT_NE(t->styledScreen().find(" Cu\x1b[97mt"), std::string::npos);
  t->click(10, 5);  // Cut
  ASSERT_TRUE(waitLine(*t, 0, "")) << t->screen();
  // A press outside the menus leaves them.
  t->click(20, 0);
  ASSERT_TRUE(t->waitFor("Finds text")) << t->screen();
  t->click(40, 15);
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
}

TEST_F(EditMenuE2E, HelpLinksBackAndGeneratedPages) {
  auto t = edit("f.txt");
  t->keys({"F1"});
  ASSERT_TRUE(t->waitFor("HELP: Getting Started")) << t->screen();
  EXPECT_TRUE(t->waitFor("F1=Help  Enter=Display  Esc=Cancel  Tab=Next Topic  Alt+F1=Back"));
  // The first link is Keyboard; Tab selects File menu; Enter follows it.
  t->keys({"Tab"});
  t->keys({"Enter"});
  ASSERT_TRUE(t->waitFor("HELP: File menu")) << t->screen();
  // A click on "<Save As>" follows it.
  std::string row = t->row(7);
  size_t at = row.find("<Save As>");
  ASSERT_NE(at, std::string::npos) << t->screen();
  t->click(static_cast<int>(at) - 2 + 3, 7);  // "│" is three bytes wide
  ASSERT_TRUE(t->waitFor("HELP: Save As")) << t->screen();
  t->keys({"M-F1"});
  ASSERT_TRUE(t->waitFor("HELP: File menu")) << t->screen();
  t->keys({"BSpace"});
  ASSERT_TRUE(t->waitFor("HELP: Getting Started")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  // The Keyboard and Key Codes pages from the Help menu.
  t->keys({"M-h"});
  ASSERT_TRUE(t->waitFor("How to start using the editor")) << t->screen();
  t->type("k");
  ASSERT_TRUE(t->waitFor("HELP: Keyboard")) << t->screen();
  EXPECT_TRUE(t->waitFor("These are the modern keys of Velmo.")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  t->keys({"M-h"});
  ASSERT_TRUE(t->waitFor("How to start using the editor")) << t->screen();
  t->type("c");
  ASSERT_TRUE(t->waitFor("HELP: Key Codes")) << t->screen();
  EXPECT_TRUE(t->waitFor("  Up             ESC [ A          26   ArrowUp")) << t->screen();
  t->keys({"Escape"});
  // F1 in a pull-down: the highlighted item's topic.
  t->keys({"M-f"});
  ASSERT_TRUE(t->waitFor("Removes the file")) << t->screen();
  t->keys({"Up", "Up", "Up", "Up", "Up"});
  ASSERT_TRUE(t->waitFor("Saves the file under a new name")) << t->screen();
  t->keys({"F1"});
  ASSERT_TRUE(t->waitFor("HELP: Save As")) << t->screen();
  t->keys({"Escape"});
  ASSERT_TRUE(t->waitFor(kEditHint)) << t->screen();
  t->keys({"C-q"});
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_EQ(t->exitStatus(), 0);
}

TEST_F(EditMenuE2E, AHangUpLeavesACopyThatIsOffered) {
  auto t = edit("f.txt");
  t->type("x");
  ASSERT_TRUE(waitCopy(*t, "xone\n")) << t->screen();
  // Typed within the second after that copy: written without another key.
  t->type("y");
  ASSERT_TRUE(waitCopy(*t, "xyone\n")) << t->screen();
  t->type("z");
  ASSERT_TRUE(waitLine(*t, 0, "xyzone")) << t->screen();
  ASSERT_TRUE(t->signal(SIGHUP));
  ASSERT_TRUE(t->waitExit());
  std::vector<std::string> files = copies();
  ASSERT_EQ(files.size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(copyDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(dir.read(files[0]).find("xyzone\ntwo\n"), std::string::npos);

  // No: the copy goes, the file stays as it was.
  t = edit("f.txt", "Changes from an earlier session were not saved.");
  EXPECT_TRUE(t->waitFor("The copy is from ")) << t->screen();
  t->type("n");
  ASSERT_TRUE(t->waitFor(kReady)) << t->screen();
  EXPECT_TRUE(copies().empty());
  ASSERT_TRUE(waitLine(*t, 0, "one")) << t->screen();
  t->type("q");
  ASSERT_TRUE(waitCopy(*t, "qone")) << t->screen();
  ASSERT_TRUE(t->signal(SIGTERM));
  ASSERT_TRUE(t->waitExit());

  // Yes: the text comes back, modified.
  t = edit("f.txt", "Changes from an earlier session were not saved.");
  t->type("y");
  ASSERT_TRUE(waitLine(*t, 0, "qone")) << t->screen();
  t->keys({"C-s"});
  ASSERT_TRUE(t->waitUntil([&] { return dir.read("f.txt") == "qone\ntwo\n"; }));
  t->keys({"C-q"});
  ASSERT_TRUE(t->waitExit()) << t->screen();
  EXPECT_TRUE(copies().empty());
}

TEST_F(EditMenuE2E, TwoSessionsKeepTheirOwnCopies) {
  auto a = edit("f.txt");
  a->type("a");
  ASSERT_TRUE(waitCopy(*a, "aone")) << a->screen();
  // The second session is offered the first one's copy; Cancel keeps it,
  // and copies are still kept for the second session's own changes.
  auto b = edit("f.txt", "Changes from an earlier session were not saved.");
  b->keys({"Escape"});
  ASSERT_TRUE(b->waitFor(kReady)) << b->screen();
  b->type("b");
  ASSERT_TRUE(waitCopy(*b, "bone")) << b->screen();
  EXPECT_EQ(copies().size(), 2u);
  // Leaving normally without saving removes only its own copy.
  b->keys({"C-q"});
  ASSERT_TRUE(b->waitFor("Loaded file is not saved. Save it now?")) << b->screen();
  b->type("n");
  ASSERT_TRUE(b->waitExit()) << b->screen();
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_NE(dir.read(copies()[0]).find("aone"), std::string::npos);
  a->keys({"C-q"});
  ASSERT_TRUE(a->waitFor("Loaded file is not saved. Save it now?")) << a->screen();
  a->type("n");
  ASSERT_TRUE(a->waitExit()) << a->screen();
  EXPECT_TRUE(copies().empty());
}

}  // namespace
