// SET, SET /P, SET /A and FOR run by the real program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// One run of the program as a table row. check() saves script as a batch file, feeds input to the
// program and compares what comes back with out and err in full. Scripts may end their lines in
// "\n" alone, while the expected output has "\r\n".
struct Case {
  const char* name;
  const char* script;  // batch file text
  const char* input;   // standard input
  const char* out;
  const char* err;
};

// Writes the script over the previous row's t.bat, so rows of a table share one directory and a
// file left by one row is seen by the next. The exit status is not compared; rows that care about
// a level echo %errorlevel% themselves.
void check(const TempDir& dir, const Case& c) {
  dir.write("t.bat", c.script);
  e2e::Options o;
  o.dir = dir.path();
  o.input = c.input;
  auto r = runQorsh({"t.bat"}, o);
  // These do not stop the test on failure, so the remaining rows still run, and the name tells
  // which row failed.
  EXPECT_FALSE(r.timedOut) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name;
  EXPECT_EQ(r.err, c.err) << c.name;
}

TEST(SetE2E, SetForms) {
  TempDir dir;
  // In the arithmetic row x is 5 when y=x*2 is worked out, so y stays 10 after x+=1 makes x 6.
  // 2147483647+1 wraps to -2147483648, and 1/0 sets the level that is echoed last.
  const Case cases[] = {
      {"list by prefix", "@echo off\nset qv1=a\nset QV2=b c\nset qv\nset qv1=\nset qv\n", "",
       "qv1=a\r\nQV2=b c\r\nQV2=b c\r\n", ""},
      {"quoted", "@echo off\nset \"y=a b\" junk\nset y\n", "", "y=a b\r\n", ""},
      {"errors", "@echo off\nset =5\necho %errorlevel%\nset qqq\necho %errorlevel%\n", "",
       "1\r\n1\r\n",
       "The syntax of the command is incorrect.\r\nEnvironment variable qqq not defined\r\n"},
      {"prompt from input", "@echo off\nset /p name=Your name: \necho [%name%]\n", "Ann\r\n",
       "Your name: [Ann]\r\n", ""},
      {"prompt at end of input",
       "@echo off\nset name=old\nset /p name=Q? \necho [%name%] %errorlevel%\n", "",
       "Q? [old] 1\r\n", ""},
      {"prompt without a name", "@echo off\nset /p \"=no newline\" <nul\necho .\n", "",
       "no newline.\r\n", ""},
      {"arithmetic", "@echo off\nset /a x=5, y=x*2\nset /a x+=1\nset /a z=2147483647+1\n"
                     "echo %x% %y% %z%\nset /a 1/0\necho %errorlevel%\n",
       "", "6 10 -2147483648\r\n1073750993\r\n", "Divide by zero error.\r\n"},
      {"prompt in quotes", "@echo off\nset /p name=\"Your name: \"\necho [%name%]\n", "Ann\n",
       "Your name: [Ann]\r\n", ""},
      {"printing without a line break", "@echo off\n<nul set /p =\"*\"\n<nul set /p =\"*\"\necho.\n",
       "", "**\r\n", ""},
      {"arrays", "@echo off\nset /a \"a[1]=5\", \"t=a[1]*2\"\nset arr.len=3\nset /a n=arr.len+1\n"
                 "echo %t% %n%\n",
       "", "10 4\r\n", ""},
  };
  for (const auto& c : cases) check(dir, c);
}

TEST(ForE2E, FilesDirectoriesAndLines) {
  TempDir dir;
  // FOR /F skips a line that begins with ";" by default, so "tokens=2" gives two and four and
  // nothing for the third line.
  dir.write("a.txt", "one two\r\nthree four\r\n; skipped\r\n");
  dir.write("b.txt", "x\n");
  dir.write("c.log", "");
  // This write also creates sub, which the mkdir below needs. Only the /r row may list d.txt.
  dir.write("sub/d.txt", "");
  // A folder one level down: FOR /D must print sub and not this one.
  mkdir((dir.path() + "/sub/deeper").c_str(), 0755);
  // A plain word such as z is passed on even though no such file exists; only wildcards are looked
  // up. In the directory row a.txt can be read, yet nothing of it is printed, because sub fails.
  const Case cases[] = {
      {"list and wildcard", "@echo off\nfor %%f in (z *.txt) do echo %%f\n", "",
       "z\r\na.txt\r\nb.txt\r\n", ""},
      {"directories", "@echo off\nfor /d %%d in (*) do echo %%d\n", "", "sub\r\n", ""},
      {"recursive", "@echo off\nfor /r %%f in (*.txt) do echo %%~nxf\n", "",
       "a.txt\r\nb.txt\r\nd.txt\r\n", ""},
      {"range", "@echo off\nfor /l %%i in (5,-2,1) do echo %%i\n", "", "5\r\n3\r\n1\r\n", ""},
      {"file tokens", "@echo off\nfor /f \"tokens=2\" %%a in (a.txt) do echo %%a\n", "",
       "two\r\nfour\r\n", ""},
      {"string", "@echo off\nfor /f \"tokens=1,2 delims=,\" %%a in (\"p,q\") do echo %%b%%a\n",
       "", "qp\r\n", ""},
      {"command", "@echo off\nfor /f %%l in ('type b.txt') do echo got %%l\n", "",
       "got x\r\n", ""},
      {"missing file", "@echo off\nfor /f %%l in (nosuch.txt) do echo %%l\necho %errorlevel%\n",
       "", "1\r\n", "The system cannot find the file nosuch.txt.\r\n"},
      {"directory", "@echo off\nfor /f %%l in (a.txt sub) do echo %%l\necho %errorlevel%\n", "",
       "1\r\n", "The system cannot find the file sub.\r\n"},
      // The carets go when the FOR line is read: the command has a pipe and
      // a redirection of its own.
      {"command with a pipe", "@echo off\nfor /f %%l in ('echo x^| sh -c \"tr x y\"') do echo [%%l]\n",
       "", "[y]\r\n", ""},
      {"command with a redirection",
       "@echo off\nfor /f \"delims=\" %%l in ('type nosuch 2^>^&1') do echo [%%l]\n", "",
       "[The system cannot find the file specified.]\r\n", ""},
  };
  for (const auto& c : cases) check(dir, c);
}

}  // namespace
