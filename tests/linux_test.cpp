// Qorsh among Linux programs: batch files named by host paths and run as
// programs ("#!"), programs named by host paths, the names children get, and
// the standard streams qorsh is started with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

const std::string kBinary = QORSH_BINARY;

std::string notRecognized(const std::string& name) {
  return "'" + name +
         "' is not recognized as an internal or external command,\r\n"
         "operable program or batch file.\r\n";
}

// A file that the system can run.
std::string writeProgram(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.write(name, text);
  chmod(path.c_str(), 0755);
  return path;
}

TEST(LinuxE2E, BatchFileNamedByItsHostPath) {
  TempDir dir;
  std::string bat = dir.write("sub/b.bat", "@echo off\necho %~f0 [%1] [%2]\n");
  std::string shown = "C:" + dir.path() + "\\sub\\b.bat";
  for (char& c : shown)
    if (c == '/') c = '\\';

  auto r = runQorsh({bat, "a", "b c"});
  EXPECT_EQ(r.out, shown + " [a] [\"b c\"]\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  // The same file whatever drive the shell starts on.
  e2e::Options onD;
  onD.dir = dir.path() + "/sub";
  onD.env = {"QORSH_DRIVES=D=" + dir.path()};
  auto d = runQorsh({bat, "x"}, onD);
  EXPECT_EQ(d.out, "D:\\sub\\b.bat [x] []\r\n");
  EXPECT_EQ(d.err, "");

  auto missing = runQorsh({dir.path() + "/nosuch.bat"});
  EXPECT_EQ(missing.err, "The system cannot find the path specified.\r\n");
  EXPECT_EQ(missing.status, 1);
}

TEST(LinuxE2E, BatchFileRunsAsAProgram) {
  TempDir dir;
  // Only the "#!" line must end in LF: the rest may keep CR LF.
  writeProgram(dir, "tool.bat", "#!" + kBinary + "\n@echo off\r\necho %~nx0 [%1]\r\n");
  e2e::Options o;
  o.dir = dir.path();
  // The system starts the interpreter of the "#!" line with the file's path:
  // relative as typed, absolute when the file was found on PATH.
  auto r = runQorsh({"/c", "sh -c \"./tool.bat one; " + dir.path() + "/tool.bat two\""}, o);
  EXPECT_EQ(r.out, "tool.bat [one]\r\ntool.bat [two]\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(LinuxE2E, ByteOrderMarkIsSkipped) {
  TempDir dir;
  dir.write("t.bat", "\xEF\xBB\xBF@echo off\r\necho one\r\n");
  e2e::Options o;
  o.dir = dir.path();
  auto r = runQorsh({"t.bat"}, o);
  EXPECT_EQ(r.out, "one\r\n");
  EXPECT_EQ(r.err, "");
}

TEST(LinuxE2E, ProgramsNamedByHostPaths) {
  TempDir dir;
  writeProgram(dir, "work/configure", "#!/bin/sh\necho \"configured $1\"\nexit 4\n");
  writeProgram(dir, "up.sh", "#!/bin/sh\necho up\n");
  dir.write("work/x.bat", "@echo batch %1\n");
  e2e::Options o;
  o.dir = dir.path() + "/work";
  struct Case {
    std::string line, out, err;
    int status;
  } cases[] = {
      {"/bin/echo hi", "hi\n", "", 0},
      {"\"/bin/echo\" x", "x\n", "", 0},
      {"/bin/sh -c \"exit 3\"", "", "", 3},
      {"./configure --fast", "configured --fast\n", "", 4},
      {"../up.sh", "up\n", "", 0},
      {"./x.bat y", "batch y\r\n", "", 0},
      {dir.path() + "/work/x.bat z", "batch z\r\n", "", 0},
      {"/nosuch/prog a", "", notRecognized("/nosuch/prog"), 9009 & 255},
      {"./", "", notRecognized("./"), 9009 & 255},
  };
  for (const auto& c : cases) {
    auto r = runQorsh({"/c", c.line}, o);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(r.status, c.status) << c.line;
  }

  // A host path is not taken against the drive the shell is on.
  o.env = {"QORSH_DRIVES=D=" + dir.path()};
  auto onD = runQorsh({"/c", "echo %cd%& /bin/echo from D"}, o);
  EXPECT_EQ(onD.out, "D:\\work\r\nfrom D\n");
}

// Programs found through PATH: in a relative directory written with a
// trailing backslash and in one named with its drive, in another case than
// typed, without an extension, and one that appears in a directory already
// searched in vain.
TEST(LinuxE2E, ProgramsFoundThroughPath) {
  TempDir dir;
  dir.write("bin2/Tool.BAT", "@echo tool\n");
  writeProgram(dir, "bin1/prog", "#!/bin/sh\necho prog\n");
  std::string bin2 = "C:" + dir.path() + "/bin2";
  for (char& c : bin2)
    if (c == '/') c = '\\';
  dir.write("t.bat", "@echo off\nset PATH=bin1\\;" + bin2 + ";%PATH%\ncall tool\nprog\nlater\n"
                     "echo @echo later> bin1\\later.bat\ncall later\n");
  e2e::Options o;
  o.dir = dir.path();
  auto r = runQorsh({"t.bat"}, o);
  EXPECT_EQ(r.out, "tool\r\nprog\nlater\r\n");
  EXPECT_EQ(r.err, notRecognized("later"));
}

TEST(LinuxE2E, NamesHandedToPrograms) {
  TempDir dir;
  dir.write("rt/top.txt", "top\n");
  dir.write("rt/two.txt", "two\n");
  e2e::Options o;
  o.dir = dir.path();
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"cat rt\\*.txt", "top\ntwo\n"},
      {"cat rt\\top.txt", "top\n"},
      {"printf [%s] rt\\*.txt rt\\top.txt rt\\ \"rt\\top.txt\" rt\\nope a\\b",
       "[rt/top.txt][rt/two.txt][rt/top.txt][rt/][rt\\top.txt][rt/nope][a\\b]"},
      {"printf [%s] a,b;c=d \"x y\"", "[a,b;c=d][x y]"},
  };
  for (const auto& c : cases) {
    auto r = runQorsh({"/c", c.line}, o);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, "") << c.line;
  }
}

// A closed stream means an empty input or a discarded output, for qorsh and
// for every program it starts.
TEST(LinuxE2E, ClosedStandardStreams) {
  e2e::Options in;
  in.closed = {0};
  auto noInput = runQorsh({"/c", "cat && echo ok"}, in);
  EXPECT_EQ(noInput.out, "ok\r\n");
  EXPECT_EQ(noInput.err, "");
  EXPECT_EQ(noInput.status, 0);

  e2e::Options out;
  out.closed = {1};
  auto noOutput = runQorsh({"/c", "echo lost & sh -c \"echo to stderr >&2; exit 2\""}, out);
  EXPECT_EQ(noOutput.err, "to stderr\n");
  EXPECT_EQ(noOutput.status, 2);

  e2e::Options err;
  err.closed = {2};
  auto noErrors = runQorsh({"/c", "sh -c \"echo out; echo gone >&2; exit 3\""}, err);
  EXPECT_EQ(noErrors.out, "out\n");
  EXPECT_EQ(noErrors.status, 3);
}

// Lines read from a file on standard input leave the rest of the file for
// the programs started in between, as a pipe does.
TEST(LinuxE2E, CommandLinesFromAFile) {
  TempDir dir;
  std::string big(1 << 20, 'x');
  dir.write("script.txt", "@echo off\nsh -c \"read line; echo child: $line\"\nfor the child\necho " +
                              big + "\nset /p v=\nfor set /p\necho [%v%]\n");
  e2e::Options o;
  o.dir = dir.path();
  o.inputFile = dir.path() + "/script.txt";
  auto r = runQorsh({"/q"}, o);
  EXPECT_EQ(r.out, "Qorsh [Version 0.1.0.1818]\r\n\r\n" + dir.shellPath() +
                       ">child: for the child\n" + big + "\r\n[for set /p]\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(LinuxE2E, WindowsSessionVariables) {
  // Defined for the shell and its children where the environment lacks them;
  // COMSPEC runs qorsh itself.
  auto r = runQorsh({"/c",
                     "echo [%OS%] [%SystemRoot%]& env | findstr /b OS= & %COMSPEC% /C exit /B 3"});
  EXPECT_EQ(r.out, "[Windows_NT] [C:\\]\r\nOS=Windows_NT\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 3);

  e2e::Options set;
  set.env = {"OS=Linux", "TMPDIR=/var/tmp"};
  auto kept = runQorsh({"/c", "echo [%OS%] [%TEMP%] [%TMP%]"}, set);
  EXPECT_EQ(kept.out, "[Linux] [C:\\var\\tmp] [C:\\var\\tmp]\r\n");

  e2e::Options off;
  off.env = {"QORSH_WINDOWS_ENV=off"};
  auto none = runQorsh({"/c", "if defined windir (echo set) else echo none"}, off);
  EXPECT_EQ(none.out, "none\r\n");
}

}  // namespace
