// Batch files as stored scripts write them, run by the real program: carets
// and line feeds, characters in substrings, the exit-code variables, the
// $PATH modifiers, FOR /F options and the matching of file names. Output,
// standard error and ERRORLEVEL byte for byte; the files have CR LF line
// ends.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/e2e.h"

namespace {

using e2e::TempDir;

// The lines, each ended by CR LF, after "@echo off", as t.bat; the run ends
// with "echo [%errorlevel%]" so that each case shows its ERRORLEVEL.
std::string script(std::initializer_list<std::string> lines) {
  // Quiets command echoing, which would otherwise put each line of the batch file into the
  // expected output.
  std::string text = "@echo off\r\n";
  // An item may be empty, giving an empty line, or hold line ends of its own, as defineLF below
  // does.
  for (const auto& l : lines) text += l + "\r\n";
  // A script that leaves through "goto :eof" does not reach this line, so its expected output ends
  // without the bracketed value.
  return text + "echo [%errorlevel%]\r\n";
}

struct Case {
  const char* name;
  std::string text;  // the batch file
  std::string out;
  // Left empty, this demands that standard error stay silent; it does not skip the comparison.
  std::string err = "";
};

// The caller owns the directory, so files it puts there first are visible to the batch file. The
// checks are EXPECTs, so one failing case does not stop the rest of its table.
void check(const Case& c, const TempDir& dir) {
  auto r = e2e::runBatchFile(dir, c.text);
  EXPECT_FALSE(r.timedOut) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name;
  EXPECT_EQ(r.err, c.err) << c.name;
}

// Each pair of carets becomes one literal caret, and one left over joins the next line. Thus
// "b^^^^^" before "c" prints "b^^c": two pairs, and the fifth caret joins.
TEST(BatchTextE2E, CaretsAtLineEnds) {
  // After a join, the first character of the next line loses its special meaning: "&" is printed
  // instead of starting a command, and a lone "^" is printed instead of joining again. Inside open
  // quotes a caret is ordinary text, so there is no join at all.
  const Case cases[] = {
      {"odd run joins the next line",
       script({"set x=a^^^", "echo SHOULD-NOT-RUN", "set x"}),
       "x=a^echo SHOULD-NOT-RUN\r\n[0]\r\n"},
      {"even run is one literal caret",
       script({"set x=a^^", "echo next", "set x", "echo b^^^^^", "c"}),
       "next\r\nx=a^\r\nb^^c\r\n[0]\r\n"},
      {"first character of the next line is escaped",
       script({"echo a ^", "&echo b", "echo c^", "^", "echo d"}), "a &echo b\r\nc^\r\nd\r\n[0]\r\n"},
      {"caret inside quotes", script({"set \"q=a^", "echo next", "set q", "echo \"x^", "echo y"}),
       "next\r\nq=a^\r\n\"x^\r\ny\r\n[0]\r\n"},
      {"comments take the line they are joined to",
       script({"rem note ^", "echo hidden", ":: note ^", "echo hidden", "(", "  :: note ^",
               "  echo hidden", "  rem note ^", "  echo hidden", "  echo shown", ")"}),
       "shown\r\n[0]\r\n"},
      {"continued IF and FOR",
       script({"if 1==1 ^", "echo yes", "for %%i in (a ^", "b) do echo %%i"}),
       "yes\r\na\r\nb\r\n[0]\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) check(c, dir);
}

TEST(BatchTextE2E, LineFeedCharacters) {
  // script() adds one more CR LF, so this single item becomes the SET line followed by two empty
  // lines.
  const std::string defineLF = "set LF=^\r\n\r\n";
  // In the expected output a bare line feed comes from the variable's value and CR LF from the
  // command's own line end. The IF cases show where a command stops: in the block, the line feed
  // ends the false IF and "five" still prints, while outside one "seven" is dropped.
  const Case cases[] = {
      // A caret before an empty line gives a line feed; the line after it
      // ends the command.
      {"set LF", script({defineLF, "set LF", "setlocal enabledelayedexpansion", "echo a!LF!b"}),
       "LF=\n\r\na\nb\r\n[0]\r\n"},
      {"escaped quotes around the line feed",
       script({"set ^\"LF=^", "", "^\" the empty line above is the value", "set LF"}),
       "LF=\n\r\n[0]\r\n"},
      {"caret and line feed",
       script({"(set \\n=^^^", "", ")", "set \\n", "echo next"}), "\\n=^\n\r\nnext\r\n[0]\r\n"},
      // Out of an expansion a line feed separates commands inside a block
      // and ends the command outside one.
      {"line feeds from an expansion",
       script({defineLF, "(echo one%LF%echo two)", "echo three%LF%echo four",
               "(if 1==2 echo no%LF%echo five)", "if 1==1 echo six%LF%echo seven",
               "for %%i in (x) do (echo %%i1%LF%echo %%i2)"}),
       "one\r\ntwo\r\nthree\r\nfive\r\nsix\r\nx1\r\nx2\r\n[0]\r\n"},
      {"escaped line feed from an expansion stays in the text",
       script({defineLF, "echo one^%LF%%LF%two"}), "one\ntwo\r\n[0]\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) check(c, dir);
}

// Macros that hold whole blocks, defined over several lines with a variable
// that ends each line in an escaped line feed.
TEST(BatchTextE2E, NewlineMacros) {
  // The doubled percent in the definitions is stored as a single one, which is what FOR needs once
  // the macro is expanded. In the last case "^&" keeps the ampersand in the value, and delayed
  // expansion is off so that !argv! is stored unexpanded. Pass 1 then takes the ELSE branch, where
  // the text after %twice% completes the SET and argv becomes ", hello world"; pass 2 splits that
  // at commas and spaces into "hello" and "world".
  const Case cases[] = {
      {"caret line feed line feed caret",
       script({"set LF=^", "", "", "set ^\"\\n=^^^%LF%%LF%^%LF%%LF%^^\"",
               "set macro=for %%# in (1 2) do (%\\n%", "  echo pass %%#%\\n%",
               "  echo done %%#%\\n%", ")", "%macro%"}),
       "pass 1\r\ndone 1\r\npass 2\r\ndone 2\r\n[0]\r\n"},
      {"caret line feed",
       script({"(set \\n=^^^", "", ")", "set m=for %%# in (a b) do (%\\n%", "echo [%%#]%\\n%",
               ")", "%m%"}),
       "[a]\r\n[b]\r\n[0]\r\n"},
      {"macro with arguments",
       script({"setlocal disableDelayedExpansion", "set LF=^", "", "",
               "set ^\"\\n=^^^%LF%%LF%^%LF%%LF%^^\"",
               "set twice=for %%n in (1 2) do if %%n==2 (%\\n%",
               "  for /f \"tokens=1,2 delims=, \" %%a in (\"!argv!\") do (%\\n%",
               "    echo first=%%a%\\n%", "    echo second=%%b%\\n%", "  )%\\n%",
               "  endlocal%\\n%", ") else setlocal enableDelayedExpansion^&set argv=,",
               "%twice% hello world"}),
       "first=hello\r\nsecond=world\r\n[0]\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) check(c, dir);
}

TEST(BatchTextE2E, SubstringsCountCharacters) {
  // U with diaeresis is two bytes in UTF-8, C3 9C, so counting bytes would cut it in half. The
  // last replacement searches for the lower-case letter and still matches, so case is ignored
  // beyond ASCII too. The literal "\xff\xc3" is closed before "ab" because a and b would be read
  // as further hex digits.
  const Case cases[] = {
      {"percent and exclamation forms",
       script({"setlocal enabledelayedexpansion", "set s=\u00DCber",
               "echo [%s:~0,1%] [%s:~1%] [%s:~-2,1%] [!s:~0,2!] [!s:~-4,1!]"}),
       "[\u00DC] [ber] [e] [\u00DCb] [\u00DC]\r\n[0]\r\n"},
      {"invalid bytes count one each", script({"set b=\xff\xc3" "ab", "echo [%b:~1,1%] [%b:~2%]"}),
       "[\xc3] [ab]\r\n[0]\r\n"},
      // The search is compared character by character; a byte of a
      // character never matches on its own.
      {"replacements keep characters whole",
       script({"set s=\u00DCber", "echo [%s:\x9c=x%] [%s:\xc3=x%] [%s:*\x9c=x%] [%s:\u00FC=U%]"}),
       "[\u00DCber] [\u00DCber] [\u00DCber] [Uber]\r\n[0]\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) check(c, dir);
}

// The first variable is the code as eight hex digits, the second its character if printable: 65 is
// 00000041 and "A", 3 has no character, and -2 wraps to FFFFFFFE. The failing TYPE sets ERRORLEVEL
// to 1 but leaves the stored code at 00000041, whereas EXIT /B in a subroutine does change it.
TEST(BatchTextE2E, ExitCodeVariables) {
  TempDir dir;
  check({"last exit code",
         script({"echo [%=ExitCode%] [%=ExitCodeAscii%]", "cmd /c exit 65",
                 "echo [%=ExitCodeAscii%] [%=ExitCode%]", "type nosuch 2>nul",
                 "echo [%=exitcode%] [%errorlevel%]", "sh -c \"exit 3\"",
                 "echo [%=ExitCodeAscii%] [%=ExitCode%]", "call :sub",
                 "echo [%=ExitCode%] [%=ExitCodeAscii%]", "cmd /c exit -2",
                 "echo [%=ExitCode%]", "goto :eof", ":sub", "exit /b 122"}),
         "[00000000] []\r\n[A] [00000041]\r\n[00000041] [1]\r\n[] [00000003]\r\n"
         "[0000007A] [z]\r\n[FFFFFFFE]\r\n"},
        dir);
}


TEST(BatchTextE2E, ModifiersOfThePathVariable) {
  TempDir dir;
  // The same name lies in two PATH directories, so the result shows that the earlier one wins.
  dir.write("bin/java.exe", "x");
  dir.write("other/java.exe", "x");
  std::string bin = dir.shellPath() + "\\bin";
  // The elements are spelled as std::string because auto can deduce an initializer list only from
  // items of one type.
  auto lines = {"set PATH=C:\\nowhere;" + bin + ";" + dir.shellPath() + "\\other",
                std::string("for %%i in (java.exe nosuch.exe) do echo [%%~$PATH:i]"),
                std::string("for %%i in (java.exe) do echo [%%~dp$PATH:i] [%%~nx$PATH:i]"),
                std::string("for %%i in (java.exe) do echo [%%~$NOSUCH:i]"),
                std::string("call :sub java.exe \"java.exe\" missing"), std::string("goto :eof"),
                std::string(":sub"),
                std::string("echo [%~$PATH:1] [%~dp$PATH:2] [%~$PATH:3] [%~f$PATH:1]")};
  // Built without script(), so no ERRORLEVEL line follows :sub. The "goto :eof" keeps :sub from
  // running a second time, without arguments, after CALL returns.
  std::string text = "@echo off\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  check({"$PATH", text,
         "[" + bin + "\\java.exe]\r\n[]\r\n[" + bin + "\\] [java.exe]\r\n[]\r\n[" + bin +
             "\\java.exe] [" + bin + "\\] [] [" + bin + "\\java.exe]\r\n"},
        dir);
}

TEST(BatchTextE2E, ForFUsebackIsUsebackq) {
  TempDir dir;
  // The space in the name forces quotes, and a quoted name is read as a file only when the option
  // is recognised; otherwise it would be split as a string.
  dir.write("my file.txt", "one two\r\nthree four\r\n");
  check({"useback",
         script({"for /f \"useback tokens=2\" %%a in (\"my file.txt\") do echo [%%a]",
                 "for /f \"delims=; useback\" %%a in (`echo x;y`) do echo [%%a]",
                 "for /f \"UseBack\" %%a in ('a b') do echo [%%a]"}),
         "[two]\r\n[four]\r\n[x]\r\n[a]\r\n[0]\r\n"},
        dir);
}

TEST(BatchTextE2E, WhereQuietAndInATree) {
  TempDir dir;
  dir.write("bin/tool.bat", "@echo tool\r\n");
  dir.write("tree/a.txt", "");
  dir.write("tree/b.log", "");
  dir.write("tree/sub/c.txt", "");
  dir.write("tree/sub/tool.cmd", "");
  // Upper case on purpose: "*.txt" must find it as well.
  dir.write("tree/sub/deep/D.TXT", "");
  std::string t = dir.shellPath() + "\\tree";
  // Results follow the order of the patterns, so tool.cmd in the subdirectory comes before b.log
  // higher up. The two INFO lines belong to the misses without /q; the quiet miss shows only in
  // ERRORLEVEL.
  check({"where /q and /r",
         script({"set PATH=" + dir.shellPath() + "\\bin", "where /q tool", "echo [%errorlevel%]",
                 "where /Q nosuch", "echo [%errorlevel%]", "where /r tree *.txt",
                 "echo [%errorlevel%]", "where /r tree tool b.log", "echo [%errorlevel%]",
                 "where /r tree nosuch", "echo [%errorlevel%]", "where /q /r tree *.log",
                 "echo [%errorlevel%]", "where /r nodir *.txt"}),
         "[0]\r\n[1]\r\n" + t + "\\a.txt\r\n" + t + "\\sub\\c.txt\r\n" + t +
             "\\sub\\deep\\D.TXT\r\n[0]\r\n" + t + "\\sub\\tool.cmd\r\n" + t +
             "\\b.log\r\n[0]\r\n[1]\r\n[0]\r\n[1]\r\n",
         "INFO: Could not find files for the given pattern(s).\r\n"
         "INFO: Could not find files for the given pattern(s).\r\n"},
        dir);
}

// "*." is the stock form of "the names without an extension".
TEST(BatchTextE2E, StarDotMatchesNamesWithoutExtension) {
  TempDir dir;
  dir.write("README", "r");
  dir.write("Makefile", "m");
  dir.write("a.txt", "a");
  dir.write("sub/x", "x");
  // The directory "sub" has no extension either: DIR lists it, while the plain FOR and DEL pass
  // over it. The second DEL finds no file left and accounts for the one error line. The bare
  // listing includes t.bat, the running script itself.
  check({"dir, for and del",
         script({"dir /b *.", "for %%f in (*.) do echo [%%f]", "del *.", "echo [%errorlevel%]",
                 "dir /b", "del *.", "dir /b sub\\*."}),
         "Makefile\r\nREADME\r\nsub\r\n[Makefile]\r\n[README]\r\n[0]\r\na.txt\r\nsub\r\n"
         "t.bat\r\nx\r\n[0]\r\n",
         "Could Not Find " + dir.shellPath() + "\\*.\r\n"},
        dir);
}

}  // namespace
