#include "Qorsh/batchrun.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Qorsh/batch.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

class BatchTest : public ::testing::Test, public testkit::TestShell {
 protected:
  // Runs name.bat as the program does for a batch file on its command line.
  void runFile(const std::string& name, const std::string& text,
               std::vector<std::string> args = {}) {
    file(name, text);
    // Set before the run because the batch can change it: EXIT /B in the outermost file clears it,
    // while EXIT /B inside a called label leaves it set. Tests below check both.
    sh.exitState.endsWithLastResult = true;
    callBatch(sh, name, std::move(args));
  }
  std::string prompt() const { return cwd + ">"; }
};

TEST(SplitBatchLines, LineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n\n", {"a", ""}},
      {"a\rb\r\n", {"a\rb"}},
      {"\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitBatchLines(c.text), c.lines) << c.text;
}

TEST(NextLine, JoinsCaretContinuations) {
  // Joined lines keep their carets and line feeds for the parser.
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> got;
  } cases[] = {
      {{"echo a ^", "b^", "c", "x ^^", "y", "end^"},
       {"echo a ^\nb^\nc", "x ^^", "y", "end^"}},
      // An odd run of carets continues, an even one does not.
      {{"a^^^", "b", "c^^^^", "d"}, {"a^^^\nb", "c^^^^", "d"}},
      // Inside double quotes a caret is no escape; an escaped quote opens none.
      {{"set \"q=a^", "x", "echo ^\"a^", "y"}, {"set \"q=a^", "x", "echo ^\"a^\ny"}},
      // The first character of the next line is escaped, even a caret.
      {{"a^", "^", "b"}, {"a^\n^", "b"}},
      // After an empty line the line after it follows as well.
      {{"set LF=^", "", "", "next"}, {"set LF=^\n\n", "next"}},
      {{"(set x=^^^", "", ")", "y"}, {"(set x=^^^\n\n)", "y"}},
      {{"a^", "", "b^", "c"}, {"a^\n\nb^\nc"}},
      {{"a^", ""}, {"a^\n"}},
  };
  for (const auto& c : cases) {
    BatchFile b;
    b.lines = std::make_shared<const std::vector<std::string>>(c.lines);
    std::vector<std::string> got;
    while (auto line = nextLine(b)) got.push_back(*line);
    EXPECT_EQ(got, c.got) << c.lines[0];
  }
}

TEST_F(BatchTest, LinesRunWithEchoOff) {
  runFile("t.bat", "@echo off\r\necho one\r\necho a ^\r\nb\r\necho end");
  EXPECT_EQ(out->text(), "one\r\na b\r\nend\r\n");
  EXPECT_EQ(err->text(), "");
  EXPECT_TRUE(sh.echo) << "echo comes back after the outermost file";
}

// An echoed line gets an empty line and the prompt before it and is written from the parsed
// command, which is why the blanks around "&" differ from the file. An "@" silences the whole line
// even after a leading blank. The label, the empty line and the line of blanks give nothing.
TEST_F(BatchTest, EchoedLinesShowPromptAndTree) {
  runFile("t.bat", "set x=1\n@echo quiet\n @echo a & echo b\necho c & echo d\n:label\n\n  \n");
  std::string p = prompt();
  EXPECT_EQ(out->text(), "\r\n" + p + "set x=1 \r\nquiet\r\na \r\nb\r\n\r\n" + p +
                             "echo c   & echo d \r\nc \r\nd\r\n");
}

// A quoted argument keeps its quotes in %1 and stays one parameter. %* still lists "a" after SHIFT
// has moved %1 on to the second argument.
TEST_F(BatchTest, Parameters) {
  runFile("p.bat", "@echo [%0] [%1] [%2] [%*]\n@shift\n@echo [%0] [%1] [%*]\n",
          {"a", "\"b c\"", "d"});
  EXPECT_EQ(out->text(), "[p.bat] [a] [\"b c\"] [a \"b c\" d]\r\n[p.bat] [\"b c\"] [a \"b c\" d]\r\n");
}

TEST_F(BatchTest, ShiftWithPosition) {
  runFile("s.bat", "@shift /1\n@echo %0 %1 %2 [%3]\n@shift /9\n@echo %1\n@shift /7\n@echo %*\n",
          {"a", "b", "c"});
  EXPECT_EQ(out->text(), "s.bat b c []\r\nc\r\na b c\r\n") << "%* stays as it was written";
}

// "goto Next extra" reaches ":next more words", so case is ignored and just the first word counts
// on both sides. n grows from x to xx, each printed once; at xxx the jump to :EOF ends the file.
TEST_F(BatchTest, GotoForwardBackwardAndEof) {
  runFile("g.bat",
          "@echo off\n"
          "set n=x\n"
          ":top\n"
          "if %n%==xxx goto :EOF\n"
          "goto Next extra\n"
          "echo skipped\n"
          ":next more words\n"
          "echo %n%\n"
          "set n=%n%x\n"
          "goto top\n");
  EXPECT_EQ(out->text(), "x\r\nxx\r\n");
  EXPECT_EQ(err->text(), "");
}

// The search starts below the GOTO and wraps to the top later. If it began at the top, "goto dup"
// would find the first :dup and loop through "goto note" forever.
TEST_F(BatchTest, GotoPrefersLabelBelowAndFindsCommentLabels) {
  runFile("g.bat",
          "@echo off\n"
          ":dup\n"
          "goto note\n"
          "::note\n"
          "goto dup\n"
          "echo wrong\n"
          ":dup\n"
          "echo below\n");
  EXPECT_EQ(out->text(), "below\r\n");
}

// Only the file whose GOTO failed ends; its caller goes on.
TEST_F(BatchTest, GotoMissingLabelEndsOneLevel) {
  file("inner.bat", "@setlocal\n@set x=in\n@goto nowhere & echo same line %x%\n@echo inner after\n");
  runFile("outer.bat", "@call inner.bat\n@echo outer after %errorlevel% [%x%]\n");
  EXPECT_EQ(out->text(), "same line in\r\nouter after 1 []\r\n");
  EXPECT_EQ(err->text(), "The system cannot find the batch label specified - nowhere\r\n");
  EXPECT_EQ(sh.errorlevel, 1);
  EXPECT_FALSE(sh.batch);
}

TEST_F(BatchTest, GotoRestOfLineDoesNotRun) {
  runFile("g.bat", "@echo off\ngoto end & echo no\n:end\necho yes\n");
  EXPECT_EQ(out->text(), "yes\r\n");
}

// Inside the label %0 is ":sub" and %1 and %2 are its own arguments. EXIT /B 3 ends just that
// call; the caller sees ERRORLEVEL 3 and has its own %0 and %1 back.
TEST_F(BatchTest, CallLabelHasItsOwnArgumentsAndReturns) {
  runFile("c.bat",
          "@echo off\n"
          "call :sub a b\n"
          "echo back %errorlevel% %0 %1\n"
          "goto :eof\n"
          ":sub\n"
          "echo in %0 %1 %2\n"
          "exit /b 3\n"
          "echo not here\n",
          {"top"});
  EXPECT_EQ(out->text(), "in :sub a b\r\nback 3 c.bat top\r\n");
  EXPECT_FALSE(sh.exitState.exited);
  EXPECT_TRUE(sh.exitState.endsWithLastResult);
}

// Naming a batch file without CALL gives up the rest of the current line as well as the lines
// below it, so neither "same line" nor "never" is shown.
TEST_F(BatchTest, CallOfFileComesBackPlainNameDoesNot) {
  file("other.bat", "@echo other %1\n");
  runFile("main.bat", "@echo off\ncall other.bat 1\n@echo after call\n@other.bat 2 & echo same line\n@echo never\n");
  EXPECT_EQ(out->text(), "other 1\r\nafter call\r\nother 2\r\n");
  EXPECT_EQ(err->text(), "");
}

// 3000 restarts are far more than kMaxCallDepth, so the recursion message would appear if each
// restart added a level.
TEST_F(BatchTest, RestartWithoutCallDoesNotNest) {
  runFile("again.bat",
          "@echo off\n"
          "set /a n=n+1\n"
          "if %n% LSS 3000 again.bat\n"
          "echo done %n%\n");
  EXPECT_EQ(out->text(), "done 3000\r\n");
  EXPECT_EQ(err->text(), "");
  EXPECT_EQ(sh.callDepth, 0);
}

// x is set inside a.bat's SETLOCAL frame. Ending the frame when b.bat takes over would print []
// instead of [1]; it ends with b.bat, after which x is gone.
TEST_F(BatchTest, ReplacedBatchKeepsItsSetlocalUntilTheEnd) {
  file("b.bat", "@echo [%x%]\n");
  runFile("a.bat", "@setlocal\n@set x=1\n@b.bat\n");
  EXPECT_EQ(out->text(), "[1]\r\n");
  EXPECT_FALSE(sh.storedVar("x"));
  EXPECT_TRUE(sh.locals.empty());
}

// Nesting through CALL of a file, CALL of a label and CMD /C shares one limit. The message must
// appear once, and no level may go on to its next line while the chain unwinds.
TEST_F(BatchTest, EndlessRecursionStops) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"self.bat", "@call self.bat\n@echo unwound\n"},
      {"lbl.bat", "@echo off\n:x\ncall :x\necho unwound\n"},
      {"sub.bat", "@cmd /c sub.bat\n"},
  };
  for (const auto& c : cases) {
    reset();
    runFile(c.name, c.text);
    EXPECT_EQ(err->text(), "Batch recursion exceeds stack limits.\r\n") << c.name;
    EXPECT_EQ(out->text().find("unwound"), std::string::npos) << c.name;
    EXPECT_EQ(sh.errorlevel, 1) << c.name;
    EXPECT_EQ(sh.callDepth, 0) << c.name;
  }
}

TEST_F(BatchTest, DeeplyNestedRecursionStopsBeforeStackEnds) {
  std::string fors;
  // The letters repeat after 26 loops, which does no harm because the body uses none of them. Each
  // set has one item, so a level makes one call; the cost is in the 230 nested commands, which use
  // up the stack long before the depth limit is reached.
  for (int i = 0; i < 230; ++i) fors += std::string("for %%") + char('a' + i % 26) + " in (1) do ";
  file("n.bat", "@echo off\n:x\n" + fors + "call :x\n");
  // A pipeline stage runs on a thread with the default stack.
  std::thread stage([this] { callBatch(sh, "n.bat", {}); });
  // The results may be read just after the join, when the thread has finished with the shell.
  stage.join();
  EXPECT_EQ(err->text(), "Batch recursion exceeds stack limits.\r\n");
  EXPECT_EQ(sh.callDepth, 0);
}

// The file's own expansion turns %%r%% into %r%, and CALL's second expansion makes the line "echo
// x >> >>". The error sets ERRORLEVEL 255 but, unlike a syntax error in the file itself, lets the
// next line run.
TEST_F(BatchTest, CallParseErrorRunsNothing) {
  runFile("p.bat", "@set \"r=>> >>\"\n@call echo x %%r%%\n@echo %errorlevel%\n");
  EXPECT_EQ(err->text(), ">> was unexpected at this time.\r\n");
  EXPECT_EQ(out->text(), "255\r\n");
}

TEST_F(BatchTest, CallPrefersBuiltinOverBatchOfSameName) {
  file("echo.bat", "@echo from file\n");
  runFile("c.bat", "@call echo builtin\n");
  EXPECT_EQ(out->text(), "builtin\r\n");
}

TEST_F(BatchTest, CallRedirectsBatchOutput) {
  file("o.bat", "@echo to file\n");
  runFile("c.bat", "@call o.bat > out.txt\n@type out.txt\n");
  EXPECT_EQ(out->text(), "to file\r\n");
}

// A folder with a batch file's name is reported just like a missing file.
TEST_F(BatchTest, UnreadableBatchFiles) {
  mkdir("dir.bat");
  for (const char* name : {"missing.bat", "dir.bat"}) {
    reset();
    callBatch(sh, name, {});
    EXPECT_EQ(err->text(), "The system cannot find the path specified.\r\n") << name;
    EXPECT_EQ(sh.errorlevel, 1);
  }
}

// A bad command stops the file with 255 in both the ERRORLEVEL and the last result. A parenthesis
// still open at the end of the file drops the block without running it or writing a message.
TEST_F(BatchTest, SyntaxErrorStopsFileUnclosedBlockIsSilent) {
  runFile("e.bat", "@echo off\necho before\nif\necho after\n");
  EXPECT_EQ(out->text(), "before\r\n");
  EXPECT_EQ(err->text(), "The syntax of the command is incorrect.\r\n");
  EXPECT_EQ(sh.errorlevel, 255);
  EXPECT_EQ(sh.exitState.lastResult, 255);

  reset();
  runFile("u.bat", "@echo off\necho before\n(echo inside\n");
  EXPECT_EQ(out->text(), "before\r\n");
  EXPECT_EQ(err->text(), "");
}

TEST_F(BatchTest, BlocksSpanLines) {
  runFile("b.bat", "@echo off\nif 1==1 (\n  echo %1\n  echo two\n) else (\n  echo no\n)\n", {"one"});
  EXPECT_EQ(out->text(), "one\r\ntwo\r\n");
}

// Lines that run again (GOTO loops, CALL of a label, CALL in FOR) are
// read and expanded afresh each time, and a block that spans lines takes
// its lines again on every pass.
TEST_F(BatchTest, LinesRunAgainSeeTheirNewValues) {
  // In the FOR case the body is expanded once, leaving %x% for CALL to expand on each pass, hence
  // a and then b. In the block case "in %n%" is expanded before "set n=b" runs, so the new value
  // shows on the next pass.
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"@echo off\nset n=0\n:top\necho pass %n%\n"
       "if %n%==0 (set n=1) else (set n=2)\nif not %n%==2 goto top\necho done\n",
       "pass 0\r\npass 1\r\ndone\r\n"},
      {"@echo off\nset n=a\n:top\nif 1==1 (\n  echo in %n%\n  set n=b\n)\n"
       "if not defined again (set again=1& goto top)\necho end\n",
       "in a\r\nin b\r\nend\r\n"},
      {"@echo off\nset x=1\ncall :show\nset x=2\ncall :show\ngoto :eof\n:show\necho x is %x%\n",
       "x is 1\r\nx is 2\r\n"},
      {"@echo off\nfor %%v in (a b) do (set x=%%v& call echo got %%x%%)\n", "got a\r\ngot b\r\n"},
      {"@echo off\nset n=0\n:top\nset /a n+=1\nif %n% LSS 3 goto top\necho %n%\n", "3\r\n"},
  };
  for (const auto& c : cases) {
    reset();
    runFile("again.bat", c.text);
    EXPECT_EQ(out->text(), c.want) << c.text;
    EXPECT_EQ(err->text(), "") << c.text;
  }
}

// The first frame opens and closes within one line, which brings back "old". The second is left
// open: the end of the file must close it and restore the variables, delayed expansion and the
// current folder.
TEST_F(BatchTest, SetlocalFramesEndWithTheirBatch) {
  mkdir("sub");
  runFile("l.bat",
          "@echo off\n"
          "set x=old\n"
          "setlocal & set x=1 & endlocal\n"
          "echo %x%\n"
          "setlocal enabledelayedexpansion\n"
          "set x=new\n"
          "set y=!x!\n"
          "echo %y%\n"
          "cd sub\n");
  EXPECT_EQ(out->text(), "old\r\nnew\r\n");
  EXPECT_EQ(sh.getVar("x"), "old");
  EXPECT_FALSE(sh.storedVar("y"));
  EXPECT_FALSE(sh.delayed);
  EXPECT_EQ(sh.cwd, cwd);
}

// The refused SETLOCAL must not add a frame. ENDLOCAL then closes the last accepted one, where x
// was set, and prints []; with an extra frame it would print [1].
TEST_F(BatchTest, SetlocalDepthIsLimited) {
  std::string text = "@echo off\n";
  for (int i = 0; i < kMaxLocals; ++i) text += "setlocal\n";
  text += "set x=1\nsetlocal\necho %errorlevel%\nendlocal\necho [%x%]\n";
  runFile("deep.bat", text);
  EXPECT_EQ(err->text(), "Maximum setlocal recursion level reached.\r\n");
  EXPECT_EQ(out->text(), "1\r\n[]\r\n");
  EXPECT_TRUE(sh.locals.empty());
}

TEST_F(BatchTest, ExitCodes) {
  runFile("x.bat", "@exit 5\n@echo no\n");
  EXPECT_TRUE(sh.exitState.exited);
  EXPECT_EQ(sh.exitState.code, 5);
  EXPECT_EQ(out->text(), "");

  reset();
  runFile("b.bat", "@exit /B 6\n@echo no\n");
  EXPECT_FALSE(sh.exitState.exited);
  EXPECT_FALSE(sh.exitState.endsWithLastResult);
  EXPECT_EQ(sh.errorlevel, 6);
  EXPECT_EQ(sh.exitState.lastResult, 6);
  EXPECT_EQ(sh.exitState.status(sh.errorlevel), 6);

  reset();
  // Set after reset() so that the 4 is still there when EXIT /B gets no usable number and leaves
  // the ERRORLEVEL alone.
  sh.errorlevel = 4;
  runFile("n.bat", "@exit /b /B notanumber\n");
  EXPECT_EQ(sh.errorlevel, 4);
  EXPECT_FALSE(sh.exitState.endsWithLastResult);

  reset();
  runFile("h.bat", "@exit /b 0x10\n");
  EXPECT_EQ(sh.errorlevel, 16);
}

// Typed at the prompt without CALL, the file runs with echo off, and the prompt's own setting is
// back afterwards.
TEST_F(BatchTest, EchoOffInsideBatchLeavesPromptEcho) {
  file("off.bat", "@echo off\necho x\n");
  sh.runLine("off.bat");
  EXPECT_TRUE(sh.echo);
  EXPECT_EQ(out->text(), "x\r\n");
}

// A hundred thousand lines of jumps; how fast it runs is for the benchmarks.
TEST_F(BatchTest, HugeFileWithManyLabels) {
  std::string text = "@echo off\n";
  for (int i = 0; i < 50000; ++i) {
    text += "goto l" + std::to_string(i) + "\n:l" + std::to_string(i) + "\n";
  }
  text += "echo end\n";
  runFile("big.bat", text);
  EXPECT_EQ(out->text(), "end\r\n");
}

// The interrupt is raised before the line starts, so the question comes ahead of "echo one".
// Answering n lets everything run and does not ask again; y also drops "echo after", which stands
// outside the batch file.
TEST_F(BatchTest, InterruptAsksBeforeNextLine) {
  file("i.bat", "@echo off\necho one\necho two\n");
  for (const char* answer : {"n\n", "y\n"}) {
    reset();
    auto tty = testkit::answerOn(sh, answer);
    sh.interrupt();
    sh.runLine("call i.bat & echo after");
    EXPECT_EQ(tty->shown, "Terminate batch job (Y/N)? ");
    if (answer[0] == 'n') {
      EXPECT_EQ(out->text(), "one\r\ntwo\r\nafter\r\n");
    } else {
      EXPECT_EQ(out->text(), "");
      EXPECT_TRUE(sh.cancelled);
    }
  }
}

}  // namespace
}  // namespace qorsh
