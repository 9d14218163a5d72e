/*
 * Runs command lines through a shell whose streams and disk are test doubles, then checks the
 * captured text, ERRORLEVEL and exit state. Failures are injected by replacing stream 1 or the
 * files layer before the line runs, while stream 2 stays captured so the error message can be read
 * back. Two table tests call the name splitter and the IF comparison directly. Captured text piles
 * up until it is cleared, so the order of clears and checks matters.
 */
#include "Qorsh/run.h"

#include <gtest/gtest.h>

#include <new>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// Stream 1 where a write of "BIG" cannot get the memory it needs.
class NoRoomForBig : public harbex::StringWriter {
 public:
  // Throws before the base class stores anything, so a refused write leaves no part of its text
  // behind.
  harbex::Result<size_t> write(std::string_view data) override {
    if (data.find("BIG") != std::string_view::npos) throw std::bad_alloc();
    return StringWriter::write(data);
  }
};

// A command that runs out of memory fails alone with "Not enough memory."
// and ERRORLEVEL 1: the rest of the line runs, each FOR pass on its own,
// and its redirections are undone.
TEST(Run, CommandThatRunsOutOfMemoryFailsAlone) {
  testkit::TestShell t;
  auto out = std::make_shared<NoRoomForBig>();
  t.sh.fds[1] = std::make_shared<FDesc>(FDesc{nullptr, out});
  // runLine expands the whole line before it parses or runs it, so %errorlevel% becomes 0 here
  // although the first echo then fails. That is why the text checked below is "after 0" while the
  // shell ends with 1: the second echo succeeds without resetting ERRORLEVEL.
  t.sh.runLine("echo BIG& echo after %errorlevel%");
  EXPECT_EQ(t.err->text(), "Not enough memory.\r\n");
  EXPECT_EQ(t.sh.errorlevel, 1);
  t.err->clear();
  // Two passes must give two messages; a failure that ended the loop would give one.
  t.sh.runLine("for %i in (1 2) do @echo BIG%i");
  EXPECT_EQ(t.err->text(), "Not enough memory.\r\nNot enough memory.\r\n");
  t.err->clear();
  // The first message lands in err.txt because it is reported while 2> is still in force. The
  // second reaches the captured stream 2 only if that redirection was undone after the failure.
  t.sh.runLine("echo BIG 2>err.txt& echo BIG & echo last");
  EXPECT_EQ(t.read("err.txt"), "Not enough memory.\r\n");
  EXPECT_EQ(t.err->text(), "Not enough memory.\r\n");
  // Stream 1 was never cleared, so this covers all three lines: only the echoes without BIG left
  // text.
  EXPECT_EQ(out->text(), "after 0\r\nlast\r\n");
}

// In each row word and rest joined give the text back, less any leading blanks, commas, semicolons
// and equals signs. A dot or colon ends the word after an internal name such as echo, but stays in
// "foo.bar:baz". An unclosed quote at the start gives an empty word and leaves the text in rest.
TEST(CommandName, Table) {
  struct Case {
    const char* text;
    const char* word;
    const char* rest;
  } cases[] = {
      {"echo.", "echo", "."},
      {"cd\\", "cd", "\\"},
      {"cd..", "cd", ".."},
      {"dir/w", "dir", "/w"},
      {"echo:x", "echo", ":x"},
      {"notepad.exe a", "notepad.exe", " a"},
      {"C:\\tools\\run.exe x", "C:\\tools\\run.exe", " x"},
      {" ,;=echo hi", "echo", " hi"},
      {"\"my prog\" a", "\"my prog\"", " a"},
      {"\"open", "", "\"open"},
      {"", "", ""},
      {"  ", "", ""},
      {"ver/?", "ver", "/?"},
      {"echo(x", "echo", "(x"},
      {"set+a", "set", "+a"},
      {"foo.bar:baz", "foo.bar:baz", ""},
      // Quoted parts inside the word belong to it; after an internal name a
      // quote ends it.
      {"\"C:\\j d\"\\bin\\java a", "\"C:\\j d\"\\bin\\java", " a"},
      {"C:\\P\" \"F\\x.exe y", "C:\\P\" \"F\\x.exe", " y"},
      {"echo\"x\"", "echo", "\"x\""},
      {"run \"x", "run", " \"x"},
      // A drive-letter or backslash path keeps its slashes.
      {"C:\\m/x/tool.exe c", "C:\\m/x/tool.exe", " c"},
      {"\\m/x/tool.exe", "\\m/x/tool.exe", ""},
      {"\"C:\\x\"/y/z", "\"C:\\x\"/y/z", ""},
      {"tools/x", "tools", "/x"},
      {"echo/", "echo", "/"},
#ifndef _WIN32
      // Host paths run to the first blank outside quotes.
      {"/usr/bin/make -j2", "/usr/bin/make", " -j2"},
      {"./configure --prefix=/x", "./configure", " --prefix=/x"},
      {"../b,c=d e", "../b,c=d", " e"},
      {"/opt/\"my tools\"/run x", "/opt/\"my tools\"/run", " x"},
      {"./", "./", ""},
#endif
      {".", ".", ""},
  };
  for (const auto& c : cases) {
    auto got = commandName(c.text);
    EXPECT_EQ(got.word, c.word) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

// Operands compare as numbers only if both read as numbers: 10 is greater than 9, but against "9a"
// the text order decides and '1' sorts before '9'. A 0x prefix means hexadecimal and a leading 0
// octal, so "010" equals 8. The last row needs bytes compared as unsigned: 0xC3 is above 'z'
// (0x7A), but would be negative as a signed char.
TEST(Compare, Table) {
  using K = IfKind;
  struct Case {
    const char* a;
    IfKind op;
    const char* b;
    bool icase;
    bool want;
  } cases[] = {
      {"10", K::Gtr, "9", false, true},     {"10", K::Gtr, "9a", false, false},
      {"0x10", K::Equ, "16", false, true},  {"010", K::Equ, "8", false, true},
      {"abc", K::Lss, "ABD", true, true},   {"a", K::Lss, "B", false, false},
      {"a", K::Lss, "B", true, true},       {"x", K::Neq, "x", false, false},
      {"-1", K::Lss, "0", false, true},     {"5", K::Leq, "5", false, true},
      {"5", K::Geq, "6", false, false},     {"ABC", K::Equ, "abc", false, false},
      {"\xc3\xa9", K::Gtr, "z", false, true},
  };
  for (const auto& c : cases) {
    // compare takes both operands before the operator, unlike the order in a row.
    EXPECT_EQ(compare(c.a, c.b, c.op, c.icase), c.want)
        << c.a << " " << kindText(c.op) << " " << c.b;
  }
}

// A shell on a fake disk, its output captured, running lines of built-in
// commands only.
class RunBuiltinTest : public ::testing::Test, public testkit::TestShell {};

// In the e.txt row the blank before & stays in echo's text once the redirection is taken out,
// hence "x " with a trailing blank. In the last row echo ignores its input, so the left side's "a"
// is never shown.
TEST_F(RunBuiltinTest, BuiltinsInPipesAndRedirections) {
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"echo b| sort", "b\r\n"},
      {"(echo b& echo a) | sort", "a\r\nb\r\n"},
      {"echo hi > nul", ""},
      {"echo /?", "/?\r\n"},
      {"echo x> e.txt & type e.txt", "x \r\n"},
      {"echo a | echo b", "b\r\n"},
  };
  // The rows share one shell; line returns just the output of its own call.
  for (const auto& c : cases) EXPECT_EQ(line(c.line), c.out) << c.line;
}

// A writer that fails the way the system would.
class FailingWriter : public harbex::Writer {
 public:
  explicit FailingWriter(harbex::Error e) : e_(std::move(e)) {}
  // The stored error is returned on every call, so each command that writes fails afresh.
  harbex::Result<size_t> write(std::string_view) override { return e_; }

 private:
  harbex::Error e_;
};

TEST_F(RunBuiltinTest, FailedWritesAreReported) {
  sh.fds[1] = std::make_shared<FDesc>(
      FDesc{nullptr, std::make_shared<FailingWriter>(harbex::makeError("No space left on device"))});
  // Two messages show that the second echo still ran after the first one failed.
  line("echo hi & echo %errorlevel%");
  EXPECT_EQ(err->text(), "No space left on device\r\nNo space left on device\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
  // An ordinary write error sets ERRORLEVEL only; ending the shell is kept for
  // ErrKind::BrokenPipe, tested next.
  EXPECT_FALSE(sh.exitState.exited);
}

// Nobody reads stream 1 any more: the batch files and the shell stop, quietly.
TEST_F(RunBuiltinTest, BrokenPipeOnOutputEndsTheShell) {
  // The batch file loops without end, so this test finishes only if the broken pipe stops it.
  file("loop.bat", "@echo off\n:again\necho x\ngoto again\n");
  sh.fds[1] = std::make_shared<FDesc>(FDesc{
      nullptr, std::make_shared<FailingWriter>(
                   harbex::makeError("Broken pipe", harbex::ErrKind::BrokenPipe))});
  // Once the shell has exited, runLine returns exitState.code, not errorlevel.
  EXPECT_EQ(sh.runLine("call loop.bat & echo never"), 1);
  EXPECT_TRUE(sh.exitState.exited);
  EXPECT_EQ(err->text(), "");
}

// A file that takes its bytes but refuses them when it is closed (a full
// disk over the network).
class CloseFails : public harbex::File {
 public:
  harbex::Result<size_t> read(char*, size_t) override { return size_t{0}; }
  // Claims every byte was written, so echo itself succeeds and the error can only come from close.
  harbex::Result<size_t> write(std::string_view data) override { return data.size(); }
  harbex::Status close() override { return harbex::makeError("Disk quota exceeded"); }
};

class CloseFailingFiles : public harbex::FakeFiles {
 public:
  harbex::Result<std::shared_ptr<harbex::File>> openFile(const std::string&, int,
                                                         harbex::FileMode) override {
    // Converting to the base pointer here leaves a single conversion, into Result, for the return.
    return std::shared_ptr<harbex::File>(std::make_shared<CloseFails>());
  }
};

TEST_F(RunBuiltinTest, FailedCloseOfARedirectionIsReported) {
  sh.host.files = std::make_shared<CloseFailingFiles>();
  // The second echo writes to the captured stream 1, which shows the redirection ended even though
  // its close failed. Its success does not reset the ERRORLEVEL of 1.
  EXPECT_EQ(line("echo hi > out.txt & echo next"), "next\r\n");
  EXPECT_EQ(err->text(), "Disk quota exceeded\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
}

TEST_F(RunBuiltinTest, SwitchQuestionMarkShowsHelpExceptForEcho) {
  std::string help = line("ver /?");
  EXPECT_EQ(help.find("Version"), std::string::npos) << help;
  EXPECT_NE(help.find("VER"), std::string::npos) << help;
  // Extra blanks around the switch must not turn it into an ordinary argument.
  EXPECT_EQ(line("ver  /?  "), help);
  EXPECT_EQ(line("echo /?"), "/?\r\n");
}

TEST_F(RunBuiltinTest, BatchFileNamedAsACommand) {
  // %2 is empty when one argument is given, so "x" prints as "x-".
  file("tool.bat", "@echo args %1-%2\r\n@exit /b 3\r\n");
  EXPECT_EQ(line("tool a b"), "args a-b\r\n");
  EXPECT_EQ(sh.errorlevel, 3);
  // Run without CALL from a typed line, the batch file still hands control back, so the rest of
  // the line runs.
  EXPECT_EQ(line("TOOL.BAT x & echo after"), "args x-\r\nafter\r\n");
}

TEST_F(RunBuiltinTest, RunLineReportsSyntaxErrors) {
  EXPECT_EQ(sh.runLine("("), 255);
  EXPECT_EQ(err->text(), "The syntax of the command is incorrect.\r\n");
  err->clear();
  // The second >> stands where a file name is due, and the message names that token. Parsing fails
  // before anything runs, so printf prints nothing.
  EXPECT_EQ(sh.runLine("printf a >> >> b"), 255);
  EXPECT_EQ(err->text(), ">> was unexpected at this time.\r\n");
  EXPECT_EQ(sh.errorlevel, 255);
}

// runLine clears cancelled on entry but leaves exitState alone, so the exit set here holds for
// both calls and its code 4 is what runLine returns.
TEST_F(RunBuiltinTest, NothingRunsAfterExitOrCancel) {
  sh.exitState.exited = true;
  sh.exitState.code = 4;
  EXPECT_EQ(line("printf x"), "");
  EXPECT_EQ(sh.runLine("printf x"), 4);
}

}  // namespace
}  // namespace qorsh
