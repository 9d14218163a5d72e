// The interactive prompt in a real terminal: qorsh runs inside tmux, keys are
// typed with send-keys and the screen is read with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    // A server of its own for each: one that is still going away must not
    // take the next session.
    static int made = 0;
    socket_ = "qorsh-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    // The prompt keeps no history here: never in the user's own file.
    run("new-session -d -s t -x 100 -y 30 " + shellQuote("export QORSH_HISTORY=off; " + command));
  }
  ~Tmux() { run("kill-server"); }

  void keys(const std::string& keys) { run("send-keys -t t " + keys); }
  std::string screen() { return capture(base() + "capture-pane -p -t t 2>/dev/null"); }
  // "column,row" of the cursor.
  std::string cursor() {
    std::string c = capture(base() + "display -p -t t '#{cursor_x},#{cursor_y}' 2>/dev/null");
    while (!c.empty() && c.back() == '\n') c.pop_back();
    return c;
  }
  void resize(int columns) { run("resize-window -t t -x " + std::to_string(columns)); }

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

bool haveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A line as a terminal of that width shows it, each row ending in "\n".
std::string wrapped(const std::string& line, size_t width) {
  std::string out;
  for (size_t i = 0; i < line.size(); i += width) out += line.substr(i, width) + "\n";
  return out;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

TEST(TerminalE2E, EditRecallCompleteAndRestore) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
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

// Ctrl+C in a batch file that feeds a pipe or FOR /F: the question is asked
// on the terminal, never written into the data, and a yes, or Ctrl+C again
// while it waits, gets the user back to the prompt.
TEST(TerminalE2E, CtrlCInPipesAndForF) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  // The file says when it is running, so that Ctrl+C is sent only then (sent
  // earlier, it would reach the line editor as a key).
  dir.write("loop.bat", "@echo off\necho.>started\n:again\necho tick\ngoto again\n");
  auto waitStarted = [&] {
    for (int i = 0; i < 400 && !std::filesystem::exists(dir.path() + "/started"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::filesystem::remove(dir.path() + "/started");
  };
  Tmux t("cd " + shellQuote(dir.path()) + " && exec " + QORSH_BINARY);
  ASSERT_TRUE(t.waitFor(dir.shellPath() + ">")) << t.screen();
  // The screen as captured has no blanks at the ends of its rows.
  const std::string question = "Terminate batch job (Y/N)?";

  // The reader ignores Ctrl+C: one that died of it would close the pipe, and
  // a batch file whose output nobody reads stops without asking.
  std::string reader = dir.write("reader.sh", "#!/bin/sh\ntrap '' INT\nexec wc -l\n");
  std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
  t.keys("'loop.bat | ./reader.sh' Enter");
  waitStarted();
  t.keys("C-c");
  ASSERT_TRUE(t.waitFor(question)) << t.screen();
  t.keys("y Enter 'echo back' Enter");
  ASSERT_TRUE(t.waitFor("\nback\n")) << t.screen();

  t.keys("'for /f %a in (' \"'\" 'loop.bat' \"'\" ') do @echo got %a' Enter");
  waitStarted();
  t.keys("C-c");
  ASSERT_TRUE(t.waitFor(question + "\n")) << t.screen();
  t.keys("C-c");
  t.keys("'echo again' Enter");
  ASSERT_TRUE(t.waitFor("\nagain\n")) << t.screen();
  std::string s = t.screen();
  EXPECT_EQ(count(s, question), 2u) << s;
  EXPECT_EQ(s.find("\ngot "), std::string::npos) << s;
}

// A batch file run from the terminal without the prompt: Ctrl+C ends the
// SET /P read (nothing stored, ERRORLEVEL 1) and the question follows on the
// terminal; PAUSE waits for one key of the terminal.
TEST(TerminalE2E, CtrlCInSetPromptAndPause) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  dir.write("t.bat",
            "@echo off\nset /p x=Name: \necho [%x%] %errorlevel%\npause\necho after pause\n");
  Tmux t("cd " + shellQuote(dir.path()) + " && " + QORSH_BINARY + " t.bat; echo status=$?; sleep 30");
  ASSERT_TRUE(t.waitFor("Name:")) << t.screen();
  t.keys("C-c");
  ASSERT_TRUE(t.waitFor("Terminate batch job (Y/N)?")) << t.screen();
  t.keys("n Enter");
  ASSERT_TRUE(t.waitFor("Press any key to continue . . .")) << t.screen();
  t.keys("z");
  ASSERT_TRUE(t.waitFor("status=0")) << t.screen();
  std::string s = t.screen();
  EXPECT_NE(s.find("Terminate batch job (Y/N)? n\n[] 1\nPress any key to continue . . .\n"
                   "after pause\nstatus=0\n"),
            std::string::npos)
      << s;
}

// The prompt's colour sequences take no columns, and a narrower terminal
// leaves no stale copy of the line being edited.
TEST(TerminalE2E, PromptColoursAndNarrowing) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  Tmux t("cd " + shellQuote(dir.path()) + " && PROMPT='$E[1;32m$P$G$E[0m' exec " + QORSH_BINARY);
  const std::string prompt = dir.shellPath() + ">";
  ASSERT_TRUE(t.waitFor(prompt)) << t.screen();
  t.keys("'echo abc' Home Right");
  ASSERT_TRUE(t.waitFor(prompt + "echo abc")) << t.screen();
  EXPECT_EQ(t.cursor(), std::to_string(prompt.size() + 1) + ",2");

  const std::string line = prompt + "echo abc " + std::string(70, 'x');
  t.keys("End ' " + std::string(70, 'x') + "'");
  ASSERT_TRUE(t.waitFor(wrapped(line, 100))) << t.screen();
  t.resize(40);
  t.keys("Left");
  ASSERT_TRUE(t.waitFor(wrapped(line, 40))) << t.screen();
  std::string s = t.screen();
  EXPECT_EQ(count(s, prompt), 1u) << s;
  // The terminal may have moved the rows up; the cursor is still on the
  // line's last character.
  size_t promptRow = count(s.substr(0, s.find(prompt)), "\n");
  EXPECT_EQ(t.cursor(), std::to_string((line.size() - 1) % 40) + "," +
                            std::to_string(promptRow + (line.size() - 1) / 40));
}

// A combining sequence typed at the prompt shows in its base's cell: "é"
// written as e + U+0301 takes one column, and the cursor after the line
// stands where the terminal put its end.
TEST(TerminalE2E, ACombiningMarkTakesItsBasesCell) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  e2e::TempDir dir;
  Tmux t("cd " + shellQuote(dir.path()) + " && exec " + QORSH_BINARY);
  const std::string prompt = dir.shellPath() + ">";
  ASSERT_TRUE(t.waitFor(prompt)) << t.screen();
  t.keys("'echo cafe\xcc\x81 ok'");
  ASSERT_TRUE(t.waitFor(prompt + "echo cafe\xcc\x81 ok")) << t.screen();
  EXPECT_EQ(t.cursor(), std::to_string(prompt.size() + 12) + ",2");
  t.keys("Enter");
  ASSERT_TRUE(t.waitFor("\ncafe\xcc\x81 ok\n")) << t.screen();
}

// CLS clears a terminal wherever it runs, not only at the prompt.
TEST(TerminalE2E, ClsClearsTheTerminal) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(std::string(QORSH_BINARY) + " /c \"echo before& cls& echo after\"; sleep 30");
  ASSERT_TRUE(t.waitFor("after")) << t.screen();
  std::string s = t.screen();
  EXPECT_EQ(s.find("before"), std::string::npos) << s;
  EXPECT_EQ(s.rfind("after\n", 0), 0u) << s;
}

}  // namespace
