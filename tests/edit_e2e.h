// The fixture the end-to-end tests of EDIT share: qorsh runs Velmo inside
// tmux in a scratch directory with a home of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace e2e {

// The status line shows the cursor's line and column this way.
inline std::string position(int line, int col) {
  char text[32];
  std::snprintf(text, sizeof text, "%05d:%03d", line, col);
  return text;
}

class EditFixture : public testing::Test {
 protected:
  // Modes given to the scratch directory and the home in it (0: as made).
  struct Modes {
    mode_t dir = 0;
    mode_t home = 0;
  };
  EditFixture() = default;
  explicit EditFixture(Modes m) : modes_(m) {}

  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (modes_.dir != 0) {
      ASSERT_EQ(::chmod(dir.path().c_str(), modes_.dir), 0);
    }
    home = dir.path() + "/home";
    std::filesystem::create_directory(home);
    if (modes_.home != 0) {
      ASSERT_EQ(::chmod(home.c_str(), modes_.home), 0);
    }
  }

  // Runs argv in a cols by rows window in the scratch directory and waits
  // for ready on the screen.
  std::unique_ptr<TmuxSession> launch(const std::vector<std::string>& argv, int cols, int rows,
                                      std::vector<std::string> env,
                                      std::vector<std::string> unset, const std::string& ready) {
    auto t = std::make_unique<TmuxSession>(
        argv, e2e::TmuxOptions{.cols = cols,
                               .rows = rows,
                               .dir = dir.path(),
                               .env = std::move(env),
                               .unset = std::move(unset)});
    EXPECT_TRUE(t->ok()) << t->error();
    EXPECT_TRUE(t->waitFor(ready)) << t->screen();
    return t;
  }

  // The text of a line of the window (the screen row without the frame and
  // the scroll bar, trailing blanks dropped).
  static std::string textRow(TmuxSession& t, int line) {
    std::string row = t.row(line + 2);
    const std::string frame = "│";
    if (row.rfind(frame, 0) != 0) return "<no frame: " + row + ">";
    row.erase(0, frame.size());
    // The scroll bar's glyph is the last character of the row.
    while (!row.empty() && (static_cast<unsigned char>(row.back()) & 0xC0) == 0x80) row.pop_back();
    if (!row.empty()) row.pop_back();
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }
  static bool waitText(TmuxSession& t, int line, const std::string& want) {
    return t.waitUntil([&] { return textRow(t, line) == want; });
  }

  // Ends the editor with Ctrl+Q after everything was saved.
  static void quit(TmuxSession& t) {
    t.keys({"C-q"});
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0) << t.screen();
  }

  // Leaves without saving.
  static void leave(TmuxSession& t) {
    t.keys({"C-q"});
    t.waitUntil([&] { return t.exitStatus() || t.screen().find("Save it now?") != std::string::npos; });
    if (!t.exitStatus()) t.type("n");
    ASSERT_TRUE(t.waitExit()) << t.screen();
    EXPECT_EQ(t.exitStatus(), 0) << t.screen();
  }

  // Where the recovery copies are kept, and the copies there as full paths
  // (which dir.read takes as they are).
  std::string copyDir() const { return home + "/.local/state/velmo"; }
  std::vector<std::string> copies() const {
    std::vector<std::string> out;
    if (!std::filesystem::exists(copyDir())) return out;
    for (const auto& e : std::filesystem::directory_iterator(copyDir())) {
      if (e.path().extension() == ".brv") out.push_back(e.path().string());
    }
    return out;
  }

  e2e::TempDir dir;
  std::string home;

 private:
  Modes modes_;
};

}  // namespace e2e
