// WHERE, CLS, TITLE, PROMPT, PATH, START, DATE, TIME and VOL run by the real
// program: standard output, standard error and ERRORLEVEL, byte for byte.
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// The batch file is text after "@echo off".
e2e::Outcome runBatch(const TempDir& dir, const std::string& text, e2e::Options o = {}) {
  // Echo is off before the first command of text runs, and the @ hides that line too, so the
  // captured output holds just what the commands print.
  return e2e::runBatchFile(dir, "@echo off\r\n" + text, std::move(o));
}

TEST(WhereE2E, FirstMatchPerNameOrTheInfoMessage) {
  TempDir dir;
  dir.write("bin/tool.bat", "@echo tool\n");
  dir.write("bin2/tool.cmd", "@echo tool\n");
  std::string prog = dir.write("bin/prog", "#!/bin/sh\n");
  // prog has no extension, unlike tool.bat and tool.cmd, so its execute bits are what mark it as a
  // program.
  chmod(prog.c_str(), 0755);
  std::string bin = dir.shellPath() + "\\bin";
  // PATH is replaced, not extended, so host programs cannot match. bin comes before bin2, so
  // tool.cmd must not be listed. One name found is enough for ERRORLEVEL 0, and the missing one
  // beside it adds no message: stderr holds a single INFO line for both calls.
  auto r = runBatch(dir, "set PATH=" + bin + ";" + dir.shellPath() +
                             "\\bin2\nwhere tool prog nosuch\necho [%errorlevel%]\n"
                             "where nosuch\necho [%errorlevel%]\n");
  EXPECT_EQ(r.out, bin + "\\tool.bat\r\n" + bin + "\\prog\r\n[0]\r\n[1]\r\n");
  EXPECT_EQ(r.err, "INFO: Could not find files for the given pattern(s).\r\n");
}

TEST(ToolsE2E, SettingsAndReports) {
  TempDir dir;
  // PATH and PROMPT drop the blanks before their value, but only PROMPT keeps the trailing one,
  // hence "[$t$g ]". The failing find sets ERRORLEVEL to 1 so that the echo after TITLE can show
  // it unchanged.
  auto r = runBatch(dir,
                    "set PATH=\npath\npath=C:\\bin;C:\\tools\npath\npath   C:\\x  \npath\n"
                    "path ;\nif not defined PATH echo gone\n"
                    "prompt\necho %prompt%\nprompt   $t$g \necho [%prompt%]\n"
                    "find \"x\" nosuch 2>nul\ntitle My window\necho [%errorlevel%]\nvol x\n"
                    "cls > cls.txt\n");
  EXPECT_EQ(r.out,
            "PATH=(null)\r\nPATH=C:\\bin;C:\\tools\r\nPATH=C:\\x\r\ngone\r\n$P$G\r\n[$t$g ]\r\n"
            "[1]\r\n Volume in drive C has no label.\r\n"
            " Volume Serial Number is 0000-0000\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("cls.txt"), "\f");

  // The help of PATH says what its entries are.
  r = runQorsh({"/c", "path /?"});
  // The help has bare line feeds inside and CR LF only at its end.
  EXPECT_EQ(r.out,
            "Shows or sets the search path, a list of shell paths (C:\\tools) separated by \";\""
            ".\n\nPATH [[drive:]path[;...]] | PATH ;\r\n");
}

TEST(ToolsE2E, CodePageIsUtf8) {
  TempDir dir;
  auto r = runBatch(dir,
                    "chcp\nchcp 437 >nul\necho [%errorlevel%]\nchcp 65001\n"
                    "chcp utf8\necho [%errorlevel%]\n");
  EXPECT_EQ(r.out, "Active code page: 65001.\r\n[0]\r\nActive code page: 65001.\r\n[1]\r\n");
  EXPECT_EQ(r.err, "Parameter format not correct - utf8\r\n");
}

TEST(ToolsE2E, PromptCodesAtThePrompt) {
  TempDir dir;
  e2e::Options o;
  o.dir = dir.path();
  // The x expected right behind "[C]>" is what echo prints; the typed command itself does not show
  // in the output.
  o.input = "prompt [$n]$g\necho x\n";
  auto r = runQorsh({"/q"}, o);
  EXPECT_NE(r.out.find("\r\n[C]>x\r\n"), std::string::npos) << r.out;
}

TEST(ToolsE2E, DateAndTime) {
  auto r = runQorsh({"/c", "date /t & date & time /T & time"});
  // Only the shape is checked, as the clock moves on. Before ten the hour has a zero with /t but a
  // blank without: "09:05" against " 9:05:00.00". The match spans the whole output, so no question
  // for a new value may follow.
  EXPECT_TRUE(RE2::FullMatch(r.out, "[0-3][0-9]/[01][0-9]/[0-9]{4}\r\n"
                                    "The current date is: [0-3][0-9]/[01][0-9]/[0-9]{4}\r\n"
                                    "[0-2][0-9]:[0-5][0-9]\r\n"
                                    "The current time is: [ 12][0-9]:[0-5][0-9]:"
                                    "[0-5][0-9]\\.[0-9]{2}\r\n"))
      << r.out;
}

TEST(StartE2E, WaitRunsToTheEndAndGivesItsResult) {
  TempDir dir;
  dir.write("my dir/tool.bat", "@echo tool %1 in %cd%\n@exit /b 4\n");
  // Written only so that the directory sub exists.
  dir.write("sub/keep.txt", "");
  // The doubled percent signs leave %cd% for the started command to expand in its own directory.
  // The variable x is set in another shell, so the caller prints "[]".
  auto r = runBatch(dir,
                    "start /wait \"title\" /b cmd /c exit 3\necho [%errorlevel%]\n"
                    "start \"\" /wait \"my dir\\tool.bat\" arg\necho [%errorlevel%]\n"
                    "start /wait /D sub echo %%cd%%\nstart /wait /dsub echo %%cd%%\n"
                    "start /wait /D nowhere echo never\necho [%errorlevel%]\n"
                    "start /wait set x=1\necho [%x%]\nstart \"only a title\"\n");
  std::string here = dir.shellPath();
  EXPECT_EQ(r.out, "[3]\r\ntool arg in " + here + "\r\n[4]\r\n" + here + "\\sub\r\n" + here +
                       "\\sub\r\n[1]\r\n[]\r\n");
  EXPECT_EQ(r.err, "The system cannot find the path specified.\r\n");
}

// Without /WAIT the command runs in another qorsh that reads nothing and
// outlives the caller and the caller's redirection.
TEST(StartE2E, WithoutWaitRunsBesideTheCaller) {
  TempDir dir;
  dir.write("sub/keep.txt", "");
  e2e::Options o;
  o.input = "typed\n";
  // Each ^& stays part of the started command, while the unescaped > redirects the caller's START.
  // find counts the lines left on its input: 0 proves the child reads nothing, so "typed" is still
  // there for set /p.
  auto r = runBatch(dir,
                    "set shared=from the caller\n"
                    "start \"\" /b /d sub sleep 1 ^& echo %%shared%% in %%cd%%^& find /c /v \"\" > late.txt\n"
                    "set /p got=\necho [%got%]\n",
                    o);
  EXPECT_EQ(r.out, "[typed]\r\n");
  EXPECT_EQ(r.err, "");
  // The caller does not wait out the child's sleep, so the file is polled for up to 100 times 50
  // ms, about 5 s.
  for (int i = 0; i < 100 && dir.read("late.txt").size() < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(dir.read("late.txt"), "from the caller in " + dir.shellPath() + "\\sub\r\n0\r\n");

  // Only the first quoted word is a title: a program path with blanks runs.
  dir.write("my dir/tool.bat", "@echo tool %1\n");
  r = runBatch(dir, "start \"\" \"my dir\\tool.bat\" child\n");
  EXPECT_EQ(r.out, "tool child\r\n");
}

}  // namespace
