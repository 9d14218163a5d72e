/*
 * Exercises the batch-file checker by feeding it short scripts and comparing what it reports, then
 * tests the output formats and the rule table. Most tests hand a table of cases to checkCases,
 * which turns each text into CR LF form, runs checkBatchText on it and reduces the findings to
 * short strings for comparison. Tests that need control over line ends, a byte-order mark or the
 * message text call checkBatchText directly. Tests share no state, so they can run in any order.
 */
#include "Qorsh/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsh {
namespace {

// The text with every LF made CR LF, as batch files are stored.
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A CR goes in before each LF without looking at what precedes it, so case texts must use a
    // bare LF; one already written as CR LF would end up with two CRs.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// "LINE:COLUMN rule" per finding.
std::vector<std::string> brief(const std::vector<CheckFinding>& findings) {
  std::vector<std::string> out;
  for (const CheckFinding& f : findings) {
    // File name and message text are left out, so messages can be reworded without touching the
    // case tables. The order of the findings is kept and therefore compared too.
    out.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.rule);
  }
  return out;
}

// An empty found list is a real expectation: the text must give no finding from any rule, not just
// from the rule the test is about. A new rule that fires on one of these texts therefore breaks
// its case.
struct Case {
  const char* name;
  const char* text;  // LF written as CR LF
  std::vector<std::string> found;
};

void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // name tells which row of the table failed.
    EXPECT_EQ(brief(checkBatchText("t.bat", crlf(c.text))), c.found) << c.name;
  }
}

// The column is where the failing command begins, not where the parser gave up: for "@if a GTRX b
// echo" it is 2, just past the "@".
TEST(CheckTest, SyntaxErrors) {
  checkCases({
      {"redirection without target", "echo a >\n", {"1:1 syntax-error"}},
      {"bad comparison", "@if a GTRX b echo\n", {"1:2 syntax-error"}},
      {"single-percent FOR variable", "for %i in (a) do echo %i\n", {"1:1 syntax-error"}},
      {"double-percent FOR variable", "for %%i in (a) do echo %%i\n", {}},
      {"labels and comments are not parsed", ":: echo >\n:x >\nrem a >\n", {}},
  });
  auto f = checkBatchText("t.bat", "for %i in (a) do echo %i\r\n");
  // ASSERT stops the test here when the count is wrong, since the next line indexes f[0] and would
  // read past the end of an empty vector.
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].text.find("two percent signs"), std::string::npos);
}

TEST(CheckTest, Parentheses) {
  checkCases({
      {"unclosed block", "echo a\nif 1==1 (\n  echo b\n", {"2:9 unbalanced-parens"}},
      {"closed block", "if 1==1 (\n  echo b\n)\n", {}},
      {"unclosed after a closed one", "for %%a in (x) do (echo %%a) & (\n", {"1:32 unbalanced-parens"}},
      {"stray closing parenthesis", "echo a\n)\n", {"2:1 unbalanced-parens"}},
      {"parenthesis inside text at the top", "echo a) b\n", {}},
      {"echo text closes the block",
       "if 1==1 (\n  echo done (really)\n)\n",
       {"2:20 paren-in-echo", "3:1 unbalanced-parens"}},
      {"escaped parentheses", "if 1==1 (\n  echo done ^(really^)\n)\n", {}},
      {"quoted parentheses", "if 1==1 (\n  echo \"done (really)\"\n)\n", {}},
      {"balanced parentheses in echo", "if 1==1 (\n  echo f(x^)\n)\n", {}},
      {"open parenthesis at the end of the line", "(\n  echo (\n)\n", {}},
      {"closing parenthesis in quotes", "(\n  echo (a \")\"\n)\n", {}},
      {"after another command", "(\n  echo a ^) & echo (b)\n)\n",
       {"2:22 paren-in-echo", "3:1 unbalanced-parens"}},
  });
}

// An open quote is reported only when it hides an operator such as "&" or ">", and the place is
// the quote left without a partner: column 10 in the FIND case, after the closed pair around x. A
// lone quote in plain text stays silent.
TEST(CheckTest, Quotes) {
  checkCases({
      {"quote swallows an operator", "echo \"a & echo b\n", {"1:6 unbalanced-quotes"}},
      {"quote swallows a redirection", "find \"x\" \"y >out.txt\n", {"1:10 unbalanced-quotes"}},
      {"closed quotes", "echo \"a & b\" & echo c\n", {}},
      {"open quote without operators", "echo \"a b\n", {}},
  });
}

// Percent references are replaced when a whole line or parenthesized block is read, before any SET
// in it runs, so such a read sees the old value. The silent cases are those where that is harmless
// or intended: a SET extending its own value, the ENDLOCAL line that carries a value out, CALL's
// second expansion, and a SET in the other branch of an IF.
TEST(CheckTest, ExpandedBeforeSet) {
  checkCases({
      {"read in the same block",
       "if 1==1 (\n  set x=1\n  echo %x%\n)\n",
       {"3:8 expanded-before-set"}},
      {"read in the same line", "set x=1 & echo %x%\n", {"1:16 expanded-before-set"}},
      {"a FOR body", "for %%i in (a b) do (\n  set last=%%i\n  echo %last%\n)\n",
       {"3:8 expanded-before-set"}},
      {"read on a later line", "set x=1\necho %x%\n", {}},
      {"after a substring", "set z=1 & echo %p:~1% %y% %z%\n", {"1:27 expanded-before-set"}},
      {"the SET reads its own old value", "(\n  set path=%path%;c:\\x\n)\n", {}},
      {"delayed expansion", "setlocal enabledelayedexpansion\n(\n  set x=1\n  echo !x!\n)\n", {}},
      {"ENDLOCAL hands values on", "(\n  set r=1\n  endlocal & set r=%r%\n)\n", {}},
      {"CALL expands again", "(\n  set x=1\n  call echo %%x%%\n)\n", {}},
      {"read before the SET", "(\n  echo %x%\n  set x=1\n)\n", {}},
      {"set in THEN, read in ELSE", "if a==b (\n  set x=1\n) else (\n  echo %x%\n)\n", {}},
      {"read after the IF", "(\n  if a==b (set x=1) else (set y=2)\n  echo %x% %y%\n)\n",
       {"3:8 expanded-before-set", "3:12 expanded-before-set"}},
      {"read in the IF condition", "set n=1 & if %n%==1 echo one\n", {"1:14 expanded-before-set"}},
      {"one finding per name", "(\n  set x=1\n  echo %x%\n  echo %x%\n)\n",
       {"3:8 expanded-before-set"}},
  });
}

// The rule needs both conditions: delayed expansion is not on, and the name between the marks is
// set in the same text. "Hello !user!" passes because nothing sets user, so the marks may be plain
// punctuation.
TEST(CheckTest, DelayedOff) {
  checkCases({
      {"bang without delayed expansion", "set x=1\necho !x!\n", {"2:6 delayed-off"}},
      {"turned on", "setlocal EnableDelayedExpansion\nset x=1\necho !x!\n", {}},
      {"name never set here", "echo Hello !user!\n", {}},
      {"exclamation marks in text", "set x=1\necho wow! x!\n", {}},
  });
}

// The column is that of the name without its colon, so "call :sub" gives 7 and not 6. A "::" line
// can satisfy a GOTO, yet repeated "::" lines do not count as duplicates; otherwise ordinary
// comment rulers would be reported.
TEST(CheckTest, Labels) {
  checkCases({
      {"GOTO to a missing label", "goto done\n:finish\n", {"1:6 unknown-label"}},
      {"CALL to a missing label", "call :sub a b\nexit /b\n", {"1:7 unknown-label"}},
      {"labels found ignoring case", "goto Done\n:done\n", {}},
      {"GOTO :EOF needs no label", "goto :eof\n", {}},
      {"GOTO through a variable", "goto %target%\n", {}},
      {"label after @ and blanks", "goto x\n  @:x\n", {}},
      {"comment line is a label", "goto note\n::note\n", {}},
      {"label defined twice", ":a\necho 1\n:a\necho 2\n", {"3:1 duplicate-label"}},
      {"repeated comments", ":: ----\necho 1\n:: ----\n", {}},
  });
}

TEST(CheckTest, Flow) {
  checkCases({
      {"main code runs into a subroutine",
       "call :sub\necho main\n:sub\necho sub\n",
       {"3:1 fall-through"}},
      {"main code ends first", "call :sub\nexit /b\n:sub\necho sub\n", {}},
      {"subroutine runs into the next one",
       "call :a\ncall :b\ngoto :eof\n:a\necho a\n:b\necho b\nexit /b\n",
       {"6:1 fall-through"}},
      {"next label is a GOTO target too",
       "call :a\ngoto :eof\n:a\necho a\n:b\necho b\ngoto b\n",
       {}},
      {"a conditional exit does not end", "call :s\nif 1==1 exit /b\n:s\necho s\n",
       {"3:1 fall-through"}},
      {"exit on both sides of an IF", "call :s\nif 1==1 (exit /b) else (exit /b 1)\n:s\necho s\n",
       {}},
      {"dynamic GOTO may reach any label", "call :s\ngoto %next%\n:s\necho s\n", {}},
      {"line after GOTO", "goto end\necho never\n:end\n", {"2:1 unreachable"}},
      {"line after EXIT in a sequence", "echo a & exit /b\necho b\necho c\n",
       {"2:1 unreachable"}},
      {"conditional jump", "if 1==1 goto end\necho sometimes\n:end\n", {}},
      {"after a comment line", "goto end\n:: note\necho never\n:end\n", {"3:1 unreachable"}},
      {"after a comment line that a jump names", "goto end\n::note\necho x\n:end\ngoto note\n",
       {}},
      {"jump after ||", "dir || goto end\necho sometimes\n:end\n", {}},
  });
}

// The finding sits on the SET inside the subroutine, whose value is dropped when the routine
// returns. It takes a caller that reads the name without setting it itself; a routine that extends
// the variable's own old value, as with path, is taken to want the change only locally.
TEST(CheckTest, SetlocalLost) {
  checkCases({
      {"value lost at the return",
       "call :get\necho %result%\nexit /b\n:get\nsetlocal\nset result=42\nexit /b\n",
       {"6:1 setlocal-lost"}},
      {"handed over with ENDLOCAL",
       "call :get\necho %result%\nexit /b\n:get\nsetlocal\nset result=42\n"
       "endlocal & set result=%result%\nexit /b\n",
       {}},
      {"not read by the caller",
       "call :get\nexit /b\n:get\nsetlocal\nset tmp=42\necho %tmp%\nexit /b\n", {}},
      {"the caller sets it too",
       "set result=0\ncall :get\necho %result%\nexit /b\n:get\nsetlocal\nset result=42\n"
       "exit /b\n",
       {}},
      {"changing a variable for itself",
       "call :run\necho %path%\nexit /b\n:run\nsetlocal\nset path=%path%;c:\\x\nexit /b\n",
       {}},
      {"no SETLOCAL", "call :get\necho %r%\nexit /b\n:get\nset r=42\nexit /b\n", {}},
  });
}

// The place is the equals sign, not the blank: in "set x = 1" the blank is column 6 and the
// finding column 7.
TEST(CheckTest, SetBlank) {
  checkCases({
      {"blank before the equals sign", "set x = 1\n", {"1:7 set-blank"}},
      {"quoted", "set \"x =1\"\n", {"1:8 set-blank"}},
      {"prompt", "set /p answer =Go? \n", {"1:15 set-blank"}},
      {"arithmetic ignores blanks", "set /a n = 1 + 2\n", {}},
      {"plain", "set x=1\nset \"y=a b\"\n", {}},
      {"display", "set x\n", {}},
  });
}

// A left operand is reported at its own column, a right one at the IF. A variable counts only if
// the text shows it can be empty, through SET /P or "set v=". An earlier test for empty silences
// the rule for that one name: testing %2 does nothing for %1.
TEST(CheckTest, IfEmptyOperand) {
  checkCases({
      {"parameter", "if %1==a echo a\n", {"1:4 if-empty-operand"}},
      {"parameter on the right", "if a==%~1 echo a\n", {"1:1 if-empty-operand"}},
      {"quoted", "if \"%1\"==\"a\" echo a\n", {}},
      {"guarded with a dot", "if %1.==. echo none\n", {}},
      {"variable from SET /P", "set /p ans=?\nif %ans%==y echo yes\n", {"2:4 if-empty-operand"}},
      {"variable that may be cleared", "set v=\nif %v% EQU 1 echo one\n", {"2:4 if-empty-operand"}},
      {"variable always set", "set v=0\nif %v%==0 echo zero\n", {}},
      {"ERRORLEVEL", "if %errorlevel%==0 echo ok\n", {}},
      {"one-operand forms", "if exist %1 echo there\nif defined %1 echo set\n", {}},
      {"parameter tested for empty first",
       "if \"%~1\"==\"\" goto :eof\nif %1==build echo build\n", {}},
      {"variable tested with DEFINED", "set /p a=?\nif not defined a exit /b\nif %a%==y echo y\n",
       {}},
      {"another parameter tested", "if \"%2\"==\"\" exit /b\nif %1==a echo a\n",
       {"2:4 if-empty-operand"}},
  });
}

TEST(CheckTest, LineEnds) {
  // Written as they stand: LF alone.
  EXPECT_EQ(brief(checkBatchText("t.bat", "goto x\n:x\n")),
            std::vector<std::string>{"1:1 lf-line-ends"});
  EXPECT_EQ(brief(checkBatchText("t.bat", "goto x\r\n:x\r\necho a\n")),
            std::vector<std::string>{"3:1 lf-line-ends"});
  // Bare LFs are reported only where a label has to be searched for; neither this text nor GOTO
  // :EOF below does that.
  EXPECT_TRUE(checkBatchText("t.bat", "echo a\necho b\n").empty());
  EXPECT_TRUE(checkBatchText("t.bat", "goto :eof\n").empty());
}

// An ignore comment covers its own line and the one after it, and only the rules it lists. The
// marker must stand in a comment: as ECHO text it has no effect.
TEST(CheckTest, IgnoreComments) {
  checkCases({
      {"on the line before", "rem check:ignore set-blank\nset x = 1\n", {}},
      {"on the line itself", "set x = 1 & rem check:ignore set-blank\n", {}},
      {"several rules", ":: check:ignore unknown-label, set-blank\nset x = 1 & goto nowhere\n",
       {}},
      {"another rule", "rem check:ignore unknown-label\nset x = 1\n", {"2:7 set-blank"}},
      {"two lines before", "rem check:ignore set-blank\necho a\nset x = 1\n", {"3:7 set-blank"}},
      {"not a comment", "echo check:ignore set-blank & set x = 1\n", {"1:37 set-blank"}},
  });
}

// In the accented case the two letters take four bytes but two columns, so the equals sign is at
// 17; counting bytes would give 19.
TEST(CheckTest, Places) {
  // Lines joined by a caret, blocks over several lines, a byte-order mark
  // and characters beyond ASCII: lines and columns as the file has them.
  checkCases({
      {"after a joined line", "echo a ^\nb & set x = 1\n", {"2:11 set-blank"}},
      {"deep in a block", "if 1==1 (\n  echo a\n  if 2==2 (\n    set y = 2\n  )\n)\n",
       {"4:11 set-blank"}},
      {"after percent signs", "echo %%a %x% & set x = 1\n", {"1:22 set-blank"}},
      {"characters, not bytes", "echo \xc3\xa9\xc3\xa9 & set x = 1\n", {"1:17 set-blank"}},
  });
  // The byte-order mark takes no column, so the result is 7 as without it. The text after the mark
  // must not start with a hex digit: "\xBFecho" would pull the "ec" into the escape.
  EXPECT_EQ(brief(checkBatchText("t.bat", "\xEF\xBB\xBFset x = 1\r\n")),
            std::vector<std::string>{"1:7 set-blank"});
}

TEST(CheckTest, Formats) {
  // The finding is made by hand, with a blank and a backslash in the path and quotes in the text,
  // so that each format has something to escape.
  std::vector<CheckFinding> f = {
      {"a b\\t.bat", 2, 5, "set-blank", "SET makes a variable named \"x \""},
  };
  EXPECT_EQ(formatFindings(f, CheckFormat::Text),
            "a b\\t.bat:2:5: warning: SET makes a variable named \"x \" [set-blank]\n");
  EXPECT_EQ(formatFindings(f, CheckFormat::Json),
            "[\n {\"file\": \"a b\\\\t.bat\", \"line\": 2, \"column\": 5, \"rule\": \"set-blank\", "
            "\"text\": \"SET makes a variable named \\\"x \\\"\"}\n]\n");
  EXPECT_EQ(formatFindings({}, CheckFormat::Json), "[]\n");
  // SARIF output is probed for fragments only, so its remaining fields can change without failing
  // this test. The path must become a URI, with the blank as %20 and the backslash as a slash.
  std::string sarif = formatFindings(f, CheckFormat::Sarif);
  EXPECT_NE(sarif.find("\"version\": \"2.1.0\""), std::string::npos);
  EXPECT_NE(sarif.find("\"uri\": \"a%20b/t.bat\""), std::string::npos);
  EXPECT_NE(sarif.find("\"startLine\": 2, \"startColumn\": 5"), std::string::npos);
  // Bytes that are not UTF-8 never reach the JSON as they are.
  f[0].text = "bad \xff byte";
  EXPECT_NE(formatFindings(f, CheckFormat::Json).find("bad \\ufffd byte"), std::string::npos);
}

TEST(CheckTest, RulesAreExplained) {
  // The loop variable must stay a reference: the next line compares addresses, which holds only if
  // findCheckRule returns a pointer to the very entry that checkRules lists.
  for (const CheckRule& r : checkRules()) {
    EXPECT_EQ(findCheckRule(r.name), &r);
    EXPECT_TRUE(r.explanation.ends_with(".")) << r.name;
    EXPECT_FALSE(r.hint.empty()) << r.name;
  }
  EXPECT_EQ(findCheckRule("no-such-rule"), nullptr);
}

}  // namespace
}  // namespace qorsh
