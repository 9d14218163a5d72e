// Deliberate abuse: FIFOs that nobody writes to, inputs without end, memory
// that runs out, and directory names that hold escape sequences. Each must
// end with a message or a prompt, never a hang, a crash or a changed
// terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tmux_harness.h"

namespace {

using e2e::bash;
using e2e::runQorsh;
using e2e::TempDir;
using e2e::TmuxSession;

const std::string kBinary = QORSH_BINARY;

// A bash script with $q set to the program.
std::string withQorsh(const std::string& script) { return "q='" + kBinary + "'\n" + script; }

// Ctrl+C ends every command that waits for a FIFO's other end, quietly, and
// the rest of the line runs. Without a writer (or a reader) each of these
// waited until one came.
TEST(AbuseE2E, CtrlCEndsTheWaitForAFifo) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() + "/ff").c_str(), 0600), 0);
  dir.write("in.txt", "text\r\n");
  struct Case {
    std::string command;
    std::string errorlevel;  // empty: whatever the command makes of it
  } cases[] = {
      {"type ff", "1"},
      {"copy ff out.txt", "1"},
      {"copy in.txt ff", "1"},
      {"set /p x=<ff", "1"},
      {"(for /f %a in (ff) do echo %a)", "1"},
      {"sort < ff", "1"},
      {"echo hi> ff", "1"},
      {"sort ff", ""},
      {"find \"x\" ff", ""},
      {"findstr x ff", ""},
  };
  for (const auto& c : cases) {
    e2e::Options o;
    o.dir = dir.path();
    o.interruptAfter = "go";
    o.timeoutSeconds = 10;
    auto r = runQorsh({"/v:on", "/c", "echo go& " + c.command + "& echo after !errorlevel!"}, o);
    ASSERT_FALSE(r.timedOut) << c.command;
    EXPECT_EQ(r.err, "") << c.command;
    std::string out = r.out;
    // COPY still counts what it copied.
    if (c.command.starts_with("copy")) {
      EXPECT_NE(out.find("        0 file(s) copied.\r\n"), std::string::npos) << c.command;
      out.erase(out.find("        0 file(s) copied.\r\n"), 27);
    }
    if (c.errorlevel.empty()) {
      EXPECT_TRUE(out.starts_with("go\r\nafter ")) << c.command << "\n" << out;
    } else {
      EXPECT_EQ(out, "go\r\nafter " + c.errorlevel + "\r\n") << c.command;
    }
  }
  EXPECT_EQ(dir.read("out.txt"), "");  // no copy was left behind
}

// A FIFO with a writer on the way reads as before: the commands get what
// the writer sends, and a program given the FIFO as its input too.
TEST(AbuseE2E, FifoWithAWriterIsRead) {
  TempDir dir;
  std::string out = bash(dir, withQorsh(R"(mkfifo ff
(sleep 0.2; printf 'b\na\n' > ff) & "$q" /c "sort ff"
(sleep 0.2; printf 'w1 w2\n' > ff) & "$q" /v:on /c "set /p x=<ff& echo [!x!]"
(sleep 0.2; printf 'line\n' > ff) & "$q" /c "cat < ff"
cat ff > got.txt & "$q" /c "echo sent> ff"; wait; cat got.txt
)"));
  EXPECT_EQ(out, "a\r\nb\r\n[w1 w2]\r\nline\nsent\r\n");
}

// Inputs without end, and files with a line longer than the shell takes:
// each command fails with a message and ERRORLEVEL 1, in a moment.
TEST(AbuseE2E, EndlessInputsEndWithAMessage) {
  TempDir dir;
  std::string out = bash(dir, withQorsh(R"(truncate -s 5G big
"$q" /v:on /c "set /p x=<big& echo set-p !errorlevel! [!x!]" 2>&1
"$q" /v:on /c "(for /f %a in (C:\dev\zero) do echo %a)& echo for !errorlevel!" 2>&1
"$q" /v:on /c "(for /f %a in ('type C:\dev\zero') do echo %a)& echo for-cmd !errorlevel!" 2>&1
"$q" /v:on /c "findstr /g:C:\dev\zero x in.txt& echo findstr !errorlevel!" 2>&1 </dev/null
"$q" /dev/zero 2>&1; echo "batch $?"
{ head -c 70000000 /dev/zero | tr '\0' x; printf '\r\necho alive\r\n'; } > long.txt
"$q" /q < long.txt 2>&1 | tr -d '\r' | grep -v -e '^C:.*>$' -e '^Qorsh' | grep .
rm big long.txt
)"));
  EXPECT_EQ(out,
            "The input line is too long.\r\nset-p 1 []\r\n"
            "The input line is too long.\r\nfor 1\r\n"
            "The input line is too long.\r\nfor-cmd 1\r\n"
            "Not enough memory.\r\nfindstr 1\r\n"
            "The input line is too long.\r\nbatch 1\n" +
            dir.shellPath() + ">The input line is too long.\n" + dir.shellPath() + ">alive\n");
}

// Under a cap on the address space, a variable that doubles until memory
// runs out fails that SET with "Not enough memory." and ERRORLEVEL 1; the
// batch file, and the prompt reading lines from a file, go on.
TEST(AbuseE2E, RunningOutOfMemoryFailsOneCommand) {
#ifdef QORSH_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime cannot start under an address-space cap";
#endif
  TempDir dir;
  dir.write("t.bat",
            "@echo off\nset x=" + std::string(128, 'x') +
                "\nset n=0\n:again\nset /a n+=1\nset x=%x%%x%\nif errorlevel 1 goto out\n"
                "if %n% lss 40 goto again\n:out\nif %n% lss 40 echo stopped %errorlevel%\n");
  std::string lines = "set x=" + std::string(128, 'x') + "\n";
  for (int i = 0; i < 30; ++i) lines += "set x=%x%%x%\n";
  dir.write("lines.txt", lines + "echo alive %errorlevel%\n");
  std::string out = bash(dir, withQorsh(R"(ulimit -v 300000
"$q" t.bat 2>&1; echo "status $?"
"$q" /q < lines.txt > prompt.txt 2>&1; echo "prompt $?"
)"));
  EXPECT_EQ(out, "Not enough memory.\r\nstopped 1\r\nstatus 0\nprompt 1\n");
  std::string prompt = dir.read("prompt.txt");
  EXPECT_NE(prompt.find(">Not enough memory.\r\n"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find(">alive 1\r\n"), std::string::npos) << prompt;
}

class AbusePromptE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  std::unique_ptr<TmuxSession> start(const std::string& where, std::vector<std::string> env = {}) {
    env.push_back("XDG_STATE_HOME=" + dir.path() + "/state");
    auto t = std::make_unique<TmuxSession>(std::vector<std::string>{kBinary},
                                           e2e::TmuxOptions{.dir = where, .env = env});
    EXPECT_TRUE(t->ok()) << t->error();
    return t;
  }

  static void exit(TmuxSession& t) {
    t.type("exit");
    t.keys({"Enter"});
    EXPECT_TRUE(t.waitExit()) << t.screen();
  }

  TempDir dir;
};

// A history file that is a FIFO is left alone: the prompt comes at once.
// One that holds a line over 64 KB loads without it, and is cut back.
TEST_F(AbusePromptE2E, HistoryFileThatIsAFifoOrHoldsAHugeLine) {
  std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    auto t = start(dir.path(), {"QORSH_HISTORY=" + fifo});
    ASSERT_TRUE(t->waitFor(">")) << t->screen();
    t->type("echo still-here");
    t->keys({"Enter"});
    EXPECT_TRUE(t->waitFor("\nstill-here")) << t->screen();
    exit(*t);
  }
  dir.write("state/qorsh/history",
            "echo older-one\necho " + std::string(1 << 20, 'x') + "\necho newer-two\n");
  auto t = start(dir.path());
  ASSERT_TRUE(t->waitFor(">")) << t->screen();
  t->keys({"Up"});
  EXPECT_TRUE(t->waitFor(">echo newer-two")) << t->screen();
  t->keys({"Up"});
  EXPECT_TRUE(t->waitFor(">echo older-one")) << t->screen();
  t->keys({"Escape"});
  exit(*t);
  EXPECT_EQ(dir.read("state/qorsh/history"), "echo older-one\necho newer-two\nexit\n");
}

// A directory whose name holds an escape sequence (here one that retitles
// the terminal) reaches the terminal with its control characters as "?":
// in the prompt, from CD and from the PUSHD list.
TEST_F(AbusePromptE2E, DirectoryNameCannotRetitleTheTerminal) {
  const std::string name = "x\x1b]2;PWNED\x07";
  ASSERT_EQ(::mkdir((dir.path() + "/" + name).c_str(), 0700), 0);
  auto t = start(dir.path() + "/" + name);
  ASSERT_TRUE(t->waitFor("x?]2;PWNED?>")) << t->screen();
  t->startRecording();
  // The name as a line of its own: CD, then the PUSHD list.
  auto shownAsLine = [&t](size_t times) {
    return t->waitUntil([&] {
      std::string screen = t->screen();
      size_t n = 0;
      for (size_t at = screen.find("x?]2;PWNED?\n"); at != std::string::npos;
           at = screen.find("x?]2;PWNED?\n", at + 1)) {
        ++n;
      }
      return n == times;
    });
  };
  t->type("cd");
  t->keys({"Enter"});
  EXPECT_TRUE(shownAsLine(1)) << t->screen();
  t->type("pushd ..");
  t->keys({"Enter"});
  t->type("pushd");
  t->keys({"Enter"});
  EXPECT_TRUE(shownAsLine(2)) << t->screen();
  exit(*t);
  EXPECT_EQ(t->recorded().find("\x1b]2;"), std::string::npos);
  EXPECT_EQ(t->format("#{pane_title}").find("PWNED"), std::string::npos);
}

}  // namespace
