// Command lines and batch files run by the real program: standard output,
// standard error and exit status, byte for byte.
#include <gtest/gtest.h>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// The rows below fill these fields by position, so a field inserted in the middle would shift the
// values of each row. The expected texts are C strings and end at their first zero byte.
struct Case {
  const char* name;
  const char* script;  // batch file text, or the /c line when line is true
  bool line;
  // Lines the shell writes itself end in \r\n; output of programs such as wc and cat is expected
  // as they wrote it, with a bare \n.
  const char* out;
  const char* err;
  int status;  // -1: not checked
};

// Each call gets a new directory, so a file such as f.txt left by one row can't affect the next.
// The checks are EXPECT, not ASSERT: a wrong row reports its differences under its name and the
// rows after it still run.
void check(const Case& c) {
  TempDir dir;
  e2e::Options o;
  o.dir = dir.path();
  e2e::Outcome r;
  if (c.line) {
    // The line travels as a single argument with no other shell in between, so its quotes, carets
    // and percent signs reach qorsh unchanged.
    r = runQorsh({"/c", c.script}, o);
  } else {
    // The text is written without newline translation, so a row chooses between \n and \r\n
    // itself. The relative name works because o.dir is the directory just written to.
    dir.write("t.bat", c.script);
    r = runQorsh({"t.bat"}, o);
  }
  EXPECT_FALSE(r.timedOut) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name;
  EXPECT_EQ(r.err, c.err) << c.name;
  if (c.status >= 0) {
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

// The command name is part of the text, so this fits only rows that run nosuch.
const char* const kNotRecognized =
    "'nosuch' is not recognized as an internal or external command,\r\n"
    "operable program or batch file.\r\n";

TEST(CommandLineE2E, Lines) {
  // Some rows turn on order. In "order matters", 2>&1 copies standard output before >f.txt moves
  // it, so the message reaches the test and the file stays empty. In "cmd sub-shell", %errorlevel%
  // is expanded before the inner exit 4 runs, so 0 is printed though the status is 4. In "if
  // numbers", 9a is no number, so 10 and 9a compare as text and "1" sorts before "9". An exit
  // status keeps 8 bits: 9009 & 255 is 49.
  const Case cases[] = {
      {"echo", "echo hello", true, "hello\r\n", "", 0},
      {"sequence", "echo a&&echo b||echo c", true, "a\r\nb\r\n", "", 0},
      {"or after failure", "type nosuch.txt || echo x", true, "x\r\n",
       "The system cannot find the file specified.\r\n", 1},
      {"unclosed", "(echo a", true, "", "The syntax of the command is incorrect.\r\n", 255},
      {"unexpected", "echo a >> >> b", true, "", ">> was unexpected at this time.\r\n", 255},
      {"not recognized", "nosuch", true, "", kNotRecognized, 9009 & 255},
      {"exit code", "exit 5", true, "", "", 5},
      {"if else", "if 1==1 (echo yes) else echo no", true, "yes\r\n", "", 0},
      {"if icase not", "if /i not abc==ABC echo no", true, "", "", 0},
      {"if numbers", "(if 10 GTR 9 echo y)& (if 10 GTR 9a echo n)& (if 0x10 EQU 16 echo h)",
       true, "y\r\nh\r\n", "", 0},
      {"if makes the rest conditional", "if 1==2 echo a & echo b", true, "", "", 0},
      {"nul", "echo hi > nul", true, "", "", 0},
      {"missing input", "type < missing.txt", true, "",
       "The system cannot find the file specified.\r\n", 1},
      {"bad handle", "echo x 2>&9", true, "",
       "The handle could not be duplicated during redirection of handle 2.\r\n", 1},
      {"block redirect", "(echo a & echo b) > f.txt & type f.txt", true, "a \r\nb\r\n", "", 0},
      {"append", "echo a>f.txt& echo b>>f.txt& type f.txt", true, "a\r\nb\r\n", "", 0},
      {"stderr to file", "type nosuch 2>e.txt& type e.txt", true,
       "The system cannot find the file specified.\r\n", "", 1},
      {"both to file", "type nosuch >f.txt 2>&1& sort f.txt", true,
       "The system cannot find the file specified.\r\n", "", 1},
      {"order matters", "type nosuch 2>&1 >f.txt& type f.txt", true,
       "The system cannot find the file specified.\r\n", "", 1},
      {"input from file", "echo b>f.txt& echo a>>f.txt& sort < f.txt", true, "a\r\nb\r\n", "", 0},
      {"program stderr", "sh -c \"echo oops >&2\" 2>&1 | cat", true, "oops\n", "", 0},
      {"missing directory", "echo x > nodir\\f.txt", true, "",
       "The system cannot find the path specified.\r\n", 1},
      {"comments", "rem>nul & echo x& rem", true, "", "", 0},
      {"ver", "ver", true, "\r\nQorsh [Version 0.1.0.1818]\r\n", "", 0},
      {"echo switch", "echo /?", true, "/?\r\n", "", 0},
      {"echo dot", "echo.& echo(& echo  two", true, "\r\n\r\n two\r\n", "", 0},
      {"pipe to program", "echo abc| wc -c", true, "5\n", "", 0},
      {"program status", "sh -c \"exit 3\"", true, "", "", 3},
      {"program args", "printf %s, a=b \"c d\" x;y", true, "a=b,c d,x;y,", "", 0},
      {"cmd sub-shell", "cmd /c \"echo in & exit 4\" & echo %errorlevel%", true,
       "in \r\n0\r\n", "", 4},
      {"errorlevel after cmd", "cmd /c exit 4", true, "", "", 4},
  };
  for (const auto& c : cases) check(c);
}

TEST(BatchFileE2E, Files) {
  // Several rows depend on when a percent sign is read. "delayed" expands %v% as the whole block
  // is read, giving 1, and !v! as echo runs, giving 2. In "percent in batch", the text between the
  // two signs of the first line names an undefined variable and vanishes, leaving 50. "cmd expands
  // again" passes %x% on, for the inner shell to turn into 7. In "shift", /1 leaves %0 alone and
  // moves b and c down.
  const Case cases[] = {
      {"last line without break", "@echo off\r\necho one\r\necho end", false,
       "one\r\nend\r\n", "", 0},
      {"continuation", "@echo off\necho a ^\nb\n", false, "a b\r\n", "", 0},
      {"goto both ways",
       "@echo off\ngoto down\n:up\necho up\ngoto :eof\n:down\necho down\ngoto up\n", false,
       "down\r\nup\r\n", "", 0},
      {"missing label", "@echo off\ngoto nowhere\necho never\n", false, "",
       "The system cannot find the batch label specified - nowhere\r\n", 1},
      {"call label", "@echo off\ncall :sub a b\necho back %errorlevel%\ngoto :eof\n"
                     ":sub\necho %0 %1 %2\nexit /b 3\n",
       false, ":sub a b\r\nback 3\r\n", "", 0},
      {"exit code", "@echo off\nexit 5\necho never\n", false, "", "", 5},
      {"exit /b", "@echo off\nexit /b 6\n", false, "", "", 6},
      {"setlocal", "@echo off\nset x=1\nsetlocal & set x=2 & endlocal\necho %x%\n", false,
       "1\r\n", "", 0},
      {"shift", "@echo off\ncall :s a b c\ngoto :eof\n:s\nshift /1\necho %0 %1 %2\n", false,
       ":s b c\r\n", "", 0},
      {"block across lines", "@echo off\nif 1==1 (\n  echo a\n  :: note\n  echo b\n)\n", false,
       "a\r\nb\r\n", "", 0},
      {"syntax error stops the file", "@echo off\necho a\nif a GTRX b echo\necho never\n", false,
       "a\r\n", "The syntax of the command is incorrect.\r\n", 255},
      {"recursion", "@echo off\ncall :r\ngoto :eof\n:r\ncall :r\n", false, "",
       "Batch recursion exceeds stack limits.\r\n", -1},
      {"percent in batch", "@echo off\necho 50% and 60%\necho 100%%\n", false,
       "50\r\n100%\r\n", "", 0},
      {"inline comments", "@echo off\necho a%= note =%b %== x ==%c\n", false, "ab c\r\n", "", 0},
      {"cmd expands again", "@echo off\nset x=7\ncmd /c \"echo %%x%%\"\n", false, "7\r\n", "", 0},
      {"delayed", "@echo off\nsetlocal enabledelayedexpansion\nset v=1\n"
                  "(set v=2\necho %v% !v!)\n",
       false, "1 2\r\n", "", 0},
      // "@" silences its whole line, the usual first line of a batch file.
      {"first line", "@echo off & setlocal enabledelayedexpansion\nset v=1\necho !v!\n", false,
       "1\r\n", "", 0},
      {"accepted and ignored", "@echo off\ncolor 1f\nbreak on\nverify off\necho %errorlevel%\n",
       false, "0\r\n", "", 0},
  };
  for (const auto& c : cases) check(c);
}

TEST(BatchFileE2E, EchoOnShowsPromptAndLine) {
  TempDir dir;
  // Without @echo off each command is shown before it runs. Neither line prints anything of its
  // own, so the output holds just the echoed commands.
  dir.write("t.bat", "set x=1\necho hi > nul\n");
  e2e::Options o;
  o.dir = dir.path();
  auto r = runQorsh({"t.bat"}, o);
  std::string p = dir.shellPath() + ">";
  // The echoed command is not the raw line: a blank follows set x=1, and > nul comes back with its
  // handle written out, as 1>nul. An empty line precedes each prompt.
  EXPECT_EQ(r.out, "\r\n" + p + "set x=1 \r\n\r\n" + p + "echo hi   1>nul\r\n");
  EXPECT_EQ(r.status, 0);
}

TEST(BatchFileE2E, EchoOnSkipsLinesThatBeginWithAt) {
  TempDir dir;
  // The "@" of the first line also covers the command after &, and the second line shows that
  // blanks may come before it. Only the third line is echoed.
  dir.write("t.bat", "@echo a & echo b\n  @if 1==1 (echo c)\necho d\n");
  e2e::Options o;
  o.dir = dir.path();
  auto r = runQorsh({"t.bat"}, o);
  EXPECT_EQ(r.out, "a \r\nb\r\nc\r\n\r\n" + dir.shellPath() + ">echo d \r\nd\r\n");
}

// PAUSE takes one byte of a file or pipe (or its end) and leaves the rest.
TEST(BatchFileE2E, PauseTakesOneByte) {
  TempDir dir;
  dir.write("t.bat", "@echo off\npause\nset /p r=\necho [%r%]\npause >nul\npause\n");
  e2e::Options o;
  o.dir = dir.path();
  // The first pause takes "a" and set /p reads "b" up to the line break. Both later pauses meet
  // the end of the input and must return instead of waiting.
  o.input = "ab\n";
  auto r = runQorsh({"t.bat"}, o);
  // The prompt appears twice for three pauses, since the second one writes to nul.
  EXPECT_EQ(r.out,
            "Press any key to continue . . . \r\n[b]\r\nPress any key to continue . . . \r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(BatchFileE2E, ArgumentsAndModifiers) {
  TempDir dir;
  // ^| prints a bar instead of starting a pipe. %2 keeps the quotes that %~2 removes, and %~z3 is
  // empty because no file has that name.
  dir.write("t.bat", "@echo off\necho %1^|%2^|%~2^|%*\necho %~nx0 %~x0\necho [%~z3]\n");
  e2e::Options o;
  o.dir = dir.path();
  // "b c" is one argument without quotes here; the expected output shows the shell adding them
  // because of the blank.
  auto r = runQorsh({"t.bat", "a", "b c", "missing"}, o);
  EXPECT_EQ(r.out, "a|\"b c\"|b c|a \"b c\" missing\r\nt.bat .bat\r\n[]\r\n");
}

TEST(BatchFileE2E, MissingBatchFile) {
  TempDir dir;
  e2e::Options o;
  o.dir = dir.path();
  // A batch file named directly and not found gives a path error and status 1, unlike an unknown
  // command after /c, which is "not recognized".
  auto r = runQorsh({"nosuch.bat"}, o);
  EXPECT_EQ(r.err, "The system cannot find the path specified.\r\n");
  EXPECT_EQ(r.status, 1);
}

TEST(PromptE2E, LinesFromStandardInput) {
  TempDir dir;
  e2e::Options o;
  o.dir = dir.path();
  // With no arguments the shell reads its commands from here. The lines mix both kinds of line
  // end, and exit 7 has to stop it before the last one.
  o.input = "echo one\r\nset /a 2*3\nexit 7\necho never\n";
  auto r = runQorsh({}, o);
  std::string p = dir.shellPath() + ">";
  EXPECT_EQ(r.status, 7);
  // The banner must stand at the very start. The later checks only search, because prompts appear
  // between the results.
  EXPECT_EQ(r.out.rfind("Qorsh [Version 0.1.0.1818]\r\n\r\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("one\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("6"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
}

TEST(PipeE2E, EarlyReaderEndsThePipeline) {
  TempDir dir;
  std::string big;
  // About 5.5 MB, far more than a pipe buffers, so type is still writing when head leaves after
  // one line. It has to notice the closed pipe and stop.
  for (int i = 0; i < 200000; ++i) big += "line of text number " + std::to_string(i) + "\r\n";
  dir.write("big.txt", big);
  e2e::Options o;
  o.dir = dir.path();
  // Shorter than the default of 30 seconds, so a pipeline that hangs fails sooner.
  o.timeoutSeconds = 20;
  auto r = runQorsh({"/c", "type big.txt | head -n 1"}, o);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "line of text number 0\r\n");
}

}  // namespace
