// What wrapper, launcher and build scripts in the field rely on: arguments
// as written, the end of a batch context by a GOTO that fails, labels,
// success for "&&" and "||", quotes inside command words, the CMD /C quote
// rule, redirections of blocks and the streams they keep. Batch files with
// CR LF line ends, run by the real program; output and status byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// The text with every LF made CR LF, as batch files are stored.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void writeBatch(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name, crlf(text));
}

// A small program that the system can run: a shell script.
void writeProgram(const TempDir& dir, const std::string& name, const std::string& script) {
  std::string path = dir.write(name, "#!/bin/sh\n" + script);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

e2e::Outcome run(const TempDir& dir, const std::vector<std::string>& args) {
  e2e::Options o;
  o.dir = dir.path();
  return runQorsh(args, o);
}

struct Case {
  const char* name;
  const char* script;  // t.bat, LF written as CR LF
  const char* out;
  const char* err;
  int status;
};

void check(const Case& c) {
  TempDir dir;
  writeBatch(dir, "t.bat", c.script);
  auto r = run(dir, {"t.bat"});
  EXPECT_FALSE(r.timedOut) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name;
  EXPECT_EQ(r.err, c.err) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
}

// %* is the argument text as it was written; only %1 to %9 are split at
// "=", "," and ";". SHIFT leaves %* alone.
TEST(FieldScriptsE2E, StarIsTheArgumentTextAsWritten) {
  TempDir dir;
  writeBatch(dir, "a.bat", "@call b.bat %*\n");
  writeBatch(dir, "b.bat", "@echo [%*] [%1] [%2] [%3]\n");
  auto r = run(dir, {"a.bat", "-Dx=1,2", "c d;e"});
  EXPECT_EQ(r.out, "[-Dx=1,2 \"c d;e\"] [-Dx] [1] [2]\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  writeBatch(dir, "l.bat",
             "@echo off\n"
             "call :lab x=1 y;2\n"
             "call :lab   spaced   out  \n"
             "call b.bat ,;first  \"q r\"\n"
             "goto :eof\n"
             ":lab\n"
             "echo [%*] [%1]\n"
             "shift\n"
             "shift /1\n"
             "echo [%*] [%1]\n");
  r = run(dir, {"l.bat"});
  EXPECT_EQ(r.out,
            "[x=1 y;2] [x]\r\n[x=1 y;2] [y]\r\n"
            "[spaced   out] [spaced]\r\n[spaced   out] []\r\n"
            "[first  \"q r\"] [first] [\"q r\"] []\r\n");
  EXPECT_EQ(r.err, "");
}

// In a label reached with CALL, %0 is the label, but the %~ forms of 0
// describe the batch file, wherever CD went since it started.
TEST(FieldScriptsE2E, ModifiersOfZeroDescribeTheBatchFile) {
  TempDir dir;
  writeBatch(dir, "bin/r2.bat",
             "@echo off\n"
             "call :sub\n"
             "goto :eof\n"
             ":sub\n"
             "echo %~dp0 %~nx0 %~f0 %0 %~0\n"
             "cd ..\n"
             "echo %~dp0 %~x0 %~n0\n");
  auto r = run(dir, {"bin\\r2.bat"});
  std::string bin = dir.shellPath() + "\\bin\\";
  EXPECT_EQ(r.out, bin + " r2.bat " + bin + "r2.bat :sub :sub\r\n" + bin + " .bat r2\r\n");
  EXPECT_EQ(r.err, "");
}

// A GOTO to a missing label ends one batch context, after its message; the
// rest of its line still runs, and "||" sees the GOTO as failed.
TEST(FieldScriptsE2E, MissingLabelEndsOneLevelAndTheLineRunsOn) {
  const Case cases[] = {
      {"rest of the line",
       "@echo off\ngoto nowhere 2>nul || echo rest\necho next\n",
       "rest\r\n", "", 0},
      {"message and the next line",
       "@echo off\ngoto nowhere & echo same line\necho next\n",
       "same line\r\n", "The system cannot find the batch label specified - nowhere\r\n", 0},
      {"and is not success",
       "@echo off\ngoto nowhere 2>nul && echo wrong\n",
       "", "", 1},
      {"the caller goes on",
       "@echo off\ncall :sub\necho back %errorlevel%\ngoto :eof\n"
       ":sub\n(goto) 2>nul & echo after\necho not here\n",
       "after\r\nback 1\r\n", "", 0},
      {"frames of the ended level end with it",
       "@echo off\nset v=outer\ncall :sub\necho back [%v%] [%w%]\ngoto :eof\n"
       ":sub\nsetlocal\nset v=inner\nset w=x\n(goto) 2>nul & echo in [%v%]\n",
       "in [inner]\r\nback [outer] []\r\n", "", 0},
      {"call of a missing label",
       "@echo off\ncall :nolabel\necho back %errorlevel%\n",
       "back 1\r\n", "The system cannot find the batch label specified - nolabel\r\n", 0},
      {"no label at all",
       "@echo off\ncall :sub\necho back\ngoto :eof\n:sub\ngoto\necho not here\n",
       "back\r\n", "No batch label specified to GOTO command.\r\n", 0},
  };
  for (const auto& c : cases) check(c);

  // A called file that ends this way returns to its caller with ERRORLEVEL 1.
  TempDir dir;
  writeBatch(dir, "inner.bat", "@echo off\ngoto nowhere 2>nul || echo rest\necho next\n");
  writeBatch(dir, "t.bat", "@echo off\ncall inner.bat\necho back %errorlevel%\n");
  auto r = run(dir, {"t.bat"});
  EXPECT_EQ(r.out, "rest\r\nback 1\r\n");
  EXPECT_EQ(r.err, "");
}

// The ending of the shims that package managers write: ENDLOCAL, a GOTO that
// ends the batch file, then the program, whose status is the result.
TEST(FieldScriptsE2E, ShimEndsItselfAndStartsTheProgram) {
  TempDir dir;
  writeProgram(dir, "tool", "echo \"tool:$*\"\nexit 3\n");
  writeBatch(dir, "shim.cmd",
             "@ECHO off\n"
             "SETLOCAL\n"
             "SET \"_prog=tool\"\n"
             "endLocal & goto #_undefined_# 2>NUL || title %COMSPEC% & \"%_prog%\" %*\n");
  auto r = run(dir, {"shim.cmd", "a", "b c"});
  EXPECT_EQ(r.out, "tool:a b c\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 3);

  writeBatch(dir, "t.bat",
             "@echo off\ncall shim.cmd x y\necho back %errorlevel% [%_prog%]\n"
             "shim.cmd z\necho not here\n");
  r = run(dir, {"t.bat"});
  EXPECT_EQ(r.out, "tool:x y\nback 3 []\r\ntool:z\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 3);
}

// A line whose command begins with ":" after its redirections is a label:
// silent, even with echo on, and its redirections are not opened.
TEST(FieldScriptsE2E, LabelAfterRedirections) {
  const Case cases[] = {
      {"hybrid first line", "<# : batch part\n@echo hi\n", "hi\r\n", "", 0},
      {"output redirection",
       "@echo off\n>made.txt :label\n2>nul :other\nif exist made.txt echo made\necho end\n",
       "end\r\n", "", 0},
      {"in a block",
       "@echo off\n(\n  echo a\n  2>nul :note\n  >made.txt :note\n  echo b\n)\n"
       "if exist made.txt echo made\n",
       "a\r\nb\r\n", "", 0},
      {"found by goto",
       "@echo off\ngoto next\necho skipped\n:next\necho here\n", "here\r\n", "", 0},
  };
  for (const auto& c : cases) check(c);
}

// "&&" and "||" test whether the command before succeeded, not the
// ERRORLEVEL: a built-in that succeeds without changing it succeeds, one
// that fails fails even when it leaves the ERRORLEVEL alone.
TEST(FieldScriptsE2E, SequenceOperatorsTestSuccess) {
  const Case cases[] = {
      {"echo after a failure",
       "@echo off\ncmd /c exit 1\necho a && echo b\necho %errorlevel%\n",
       "a \r\nb\r\n1\r\n", "", 0},
      {"other quiet built-ins",
       "@echo off\ncmd /c exit 1\nset x=1 && cd . && type t.bat >nul && echo ok || echo wrong\n",
       "ok \r\n", "", 0},
      {"del of a missing file",
       "@echo off\ndel nosuch.txt 2>nul && echo wrong || echo failed %errorlevel%\n",
       "failed 0\r\n", "", 0},
      {"a failure that leaves the value as it was",
       "@echo off\ncmd /c exit 1\ntype nosuch.txt 2>nul || echo failed\n"
       "echo x>f.txt\nfind \"zz\" f.txt >nul || echo not found\n",
       "failed\r\nnot found\r\n", "", 0},
      {"programs by their status",
       "@echo off\ncmd /c exit 1\nsh -c \"exit 0\" && echo zero\nsh -c \"exit 2\" || echo two\n",
       "zero\r\ntwo\r\n", "", 0},
      {"calls by the ERRORLEVEL they leave",
       "@echo off\ncall :fail || echo call failed\ncall :ok && echo call ok\ngoto :eof\n"
       ":fail\nexit /b 4\n:ok\nexit /b 0\n",
       "call failed\r\ncall ok\r\n", "", 0},
  };
  for (const auto& c : cases) check(c);
}

// Quotes in the middle of a word belong to it: IF EXIST tests the whole word
// without its quotes, and a command word runs on past a closing quote.
TEST(FieldScriptsE2E, QuotesInsideWords) {
  TempDir dir;
  writeProgram(dir, "j d/bin/java.exe", "echo \"java:$*\"\n");
  writeBatch(dir, "t.bat",
             "@echo off\n"
             "set \"J=%~dp0j d\"\n"
             "if exist \"%J%\"\\bin\\java.exe echo found\n"
             "if not exist \"%J%\"\\bin\\javac.exe echo no javac\n"
             "\"%J%\"\\bin\\java a\n"
             "call \"%J%\"\\bin\\java b\n"
             "\"%J%\\bin\"\\java.exe c \"d e\"\n"
             "echo\"quoted\"\n");
  auto r = run(dir, {"t.bat"});
  EXPECT_EQ(r.out, "found\r\nno javac\r\njava:a\njava:b\njava:c d e\n\"quoted\"\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// CMD /C and /K, and the command of FOR /F, keep both outer quotes only
// when they hold a program's name with a blank; otherwise the first and the
// last quote go.
TEST(FieldScriptsE2E, CmdOuterQuotes) {
  TempDir dir;
  writeProgram(dir, "P F/prog.exe", "echo \"prog:$*\"\n");
  writeProgram(dir, "P F/app.exe", "echo app\nexit 2\n");
  writeBatch(dir, "t.bat",
             "@echo off\n"
             "cmd /c \"\"%~dp0P F\\prog.exe\" one two\"\n"
             "cmd /c \"%~dp0P F\\app.exe\"\n"
             "echo %errorlevel%\n"
             "for /f \"delims=\" %%a in ('\"\"%~dp0P F\\prog.exe\" three\"') do echo [%%a]\n"
             "for /f \"delims=\" %%a in ('\"%~dp0P F\\app.exe\"') do echo [%%a]\n"
             "cmd /c \"echo a\" b\n"
             "cmd /k \"echo (x)\"\n");
  auto r = run(dir, {"t.bat"});
  EXPECT_EQ(r.out, "prog:one two\napp\n2\r\n[prog:three]\r\n[app]\r\na b\r\n(x)\r\n");
  EXPECT_EQ(r.err, "");
}

// A "/" inside a command word that begins as a drive-letter or backslash
// path is part of it; after a built-in's name it still splits.
TEST(FieldScriptsE2E, SlashInsideAPathWord) {
  TempDir dir;
  writeProgram(dir, "m/x/tool.exe", "echo \"tool:$*\"\n");
  writeBatch(dir, "t.bat",
             "@echo off\n"
             "%CD%\\m/x/tool.exe c\n"
             "%CD%/m/x/tool.exe d\n"
             "\"%CD%\"/m/x\\tool.exe e\n"
             "echo/\n"
             "echo/split\n"
             "dir/b\n");
  auto r = run(dir, {"t.bat"});
  EXPECT_EQ(r.out, "tool:c\ntool:d\ntool:e\n\r\nsplit\r\nm\r\nt.bat\r\n");
  EXPECT_EQ(r.err, "");
}

// Redirections written before a block apply to the whole block.
TEST(FieldScriptsE2E, RedirectionsBeforeABlock) {
  const Case cases[] = {
      {"output over several lines",
       "@echo off\n>out.txt (\n  echo one\n  echo two\n)\ntype out.txt\n",
       "one\r\ntwo\r\n", "", 0},
      {"standard error",
       "@echo off\n2>nul (echo in-block)\necho %errorlevel%\n2>nul (type nosuch.txt)\n",
       "in-block\r\n0\r\n", "", 1},
      {"before and after",
       "@echo off\n>out.txt (echo a) 2>nul\n2>nul >>out.txt (\necho b\n)\ntype out.txt\n",
       "a\r\nb\r\n", "", 0},
      {"not a block", "@echo off\n>out.txt echo (x)\ntype out.txt\n", "(x)\r\n", "", 0},
  };
  for (const auto& c : cases) check(c);
}

// While a standard stream is redirected, the stream it replaced is kept in
// the lowest free number from 3 on, so "2>&3" reaches the real one; a lock
// loop built on that takes its lock at once.
TEST(FieldScriptsE2E, RedirectedStreamsKeepTheOriginalInThree) {
  const Case cases[] = {
      {"lock loop",
       "@echo off\nset n=0\n:retry\nset /a n+=1\nif %n% gtr 3 (echo gave up & goto :eof)\n"
       "2>NUL (\n  CALL :locked one 2>&3 9> \"lock\" || GOTO retry\n)\necho done %n%\n"
       "goto :eof\n:locked\necho in %1\necho to stderr 1>&2\n",
       "in one\r\ndone 1\r\n", "to stderr \r\n", 0},
      {"standard output", "@>nul (echo gone & echo kept 1>&3)\n", "kept \r\n", "", 0},
      {"standard error", "@2>nul (echo err 1>&3)\n", "", "err \r\n", 0},
      {"each its own number", "@>nul 2>nul (echo o 1>&3& echo e 1>&4)\n", "o \r\n", "e \r\n", 0},
      {"gone afterwards", "@echo off\n2>nul (echo a)\n(echo b) 5>&3\n", "a\r\n",
       "The handle could not be duplicated during redirection of handle 5.\r\n", 0},
  };
  for (const auto& c : cases) check(c);
}

// A redirection that keeps failing inside a retry loop slows the loop down
// and Ctrl+C ends it.
TEST(FieldScriptsE2E, FailingRedirectionLoopEndsOnInterrupt) {
  TempDir dir;
  e2e::Options o;
  o.interruptAfter = "tick";
  o.timeoutSeconds = 20;
  auto r = e2e::runBatchFile(dir,
                             crlf("@echo off\nset n=0\n:retry\nset /a n+=1\n"
                                  "if %n%==100 echo tick\n"
                                  "(echo x) 9>nodir\\lock || goto retry\necho never\n"),
                             o);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "tick\r\n");
  const std::string line = "The system cannot find the path specified.\r\n";
  // The 100th failure may come after the interrupt has ended the loop.
  ASSERT_GE(r.err.size(), 99 * line.size());
  for (size_t at = 0; at < r.err.size(); at += line.size()) {
    ASSERT_EQ(r.err.substr(at, line.size()), line) << at;
  }
}

}  // namespace
