// The interactive prompt in a real terminal: qorsh runs inside tmux, keys are
// typed with send-keys and the screen is read with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e.h"

namespace {

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class Tmux {
 public:
  explicit Tmux(const std::string& command) {
    socket_ = "qorsh-e2e-" + std::to_string(getpid());
    run("new-session -d -s t -x 100 -y 30 " + shellQuote(command));
  }
  ~Tmux() { run("kill-server"); }

  void keys(const std::string& keys) { run("send-keys -t t " + keys); }
  std::string screen() { return capture(base() + "capture-pane -p -t t 2>/dev/null"); }

  // Waits until the screen holds text; returns whether it did.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string base() const { return "tmux -L " + socket_ + " "; }
  void run(const std::string& args) {
    std::string cmd = base() + args + " >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
  }
  std::string socket_;
};

TEST(TerminalE2E, EditRecallCompleteAndRestore) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  dir.write("alphafile.txt", "");
  std::string modes = dir.path() + "/modes.txt";
  Tmux t("cd " + shellQuote(dir.path()) + " && " + QORSH_BINARY + "; stty -a > " +
         shellQuote(modes) + "; sleep 30");
  ASSERT_TRUE(t.waitFor("Qorsh [Version")) << t.screen();
  std::string prompt = dir.shellPath() + ">";
  ASSERT_TRUE(t.waitFor(prompt)) << t.screen();

  // Type with a mistake, complete a file name with Tab, go back and fix it.
  t.keys("'echo hllo alph' Tab Home Right Right Right Right Right Right e Enter");
  ASSERT_TRUE(t.waitFor("hello alphafile.txt\n")) << t.screen();

  // Up recalls the line; F7 lists the history and Enter runs the entry.
  t.keys("Up Enter");
  t.keys("F7");
  ASSERT_TRUE(t.waitFor("0: echo hello alphafile.txt")) << t.screen();
  t.keys("Enter");
  t.keys("'echo done' Enter");
  ASSERT_TRUE(t.waitFor("\ndone\n")) << t.screen();
  std::string s = t.screen();
  size_t runs = 0;
  for (size_t p = 0; (p = s.find("\nhello alphafile.txt\n", p)) != std::string::npos; ++p) ++runs;
  EXPECT_EQ(runs, 3u) << s;

  t.keys("exit Enter");
  for (int i = 0; i < 100 && dir.read("modes.txt").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string m = " " + dir.read("modes.txt");
  for (auto& c : m)
    if (c == '\n' || c == ';') c = ' ';
  EXPECT_NE(m.find(" echo "), std::string::npos) << m;
  EXPECT_NE(m.find(" icanon "), std::string::npos) << m;
  EXPECT_NE(m.find(" isig "), std::string::npos) << m;
}

}  // namespace
