// Running commands over the real host: real programs in pipelines and with
// redirections, and the system's own streams between them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Qorsh/run.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// The PATH the tests' own programs come from, in shell form.
std::string searchPath() {
  // getenv returns null when PATH is unset, hence the fallback to two directories.
  const char* path = std::getenv("PATH");
  return shellSearchPath(testkit::rootDrive(), path ? path : "/usr/bin:/bin");
}

// A shell over the real host in a fresh directory, its output captured.
class RunTest : public ::testing::Test, public testkit::TestShell {
 protected:
  RunTest() : TestShell({.realDisk = true, .programs = true, .env = {"PATH=" + searchPath()}}) {}
};

// Operators group from the left, and a skipped command leaves the outcome as it was. In "true ||
// printf a && printf b" the first printf is skipped, the left side still counts as succeeded, and
// b is printed.
TEST_F(RunTest, SequencesTestWhetherTheirLeftSideSucceeded) {
  struct Case {
    const char* line;
    const char* out;
    int64_t level;
  } cases[] = {
      {"printf a & printf b", "ab", 0},
      {"false && printf x", "", 1},
      {"false || printf x", "x", 0},
      {"true || printf x", "", 0},
      {"sh -c \"exit 3\" && printf x", "", 3},
      {"sh -c \"exit 3\" & printf x", "x", 0},
      {"false && printf a || printf b", "b", 0},
      {"true && printf a & printf b", "ab", 0},
      {"true || printf a && printf b", "b", 0},
      {"false || false || printf c", "c", 0},
      // A built-in that leaves the ERRORLEVEL alone succeeds or fails by
      // itself, whatever the ERRORLEVEL still is.
      {"false & cd . && echo x>nul && printf a", "a", 0},
      {"false & del nosuch.txt 2>nul || printf b", "b", 0},
      {"true & del nosuch.txt 2>nul && printf c", "", 0},
      {"false & type nosuch.txt 2>nul || printf d", "d", 0},
  };
  // One shell runs all the cases, so the ERRORLEVEL carries over from one to the next until a
  // command sets it.
  for (const auto& c : cases) {
    EXPECT_EQ(line(c.line), c.out) << c.line;
    EXPECT_EQ(sh.errorlevel, c.level) << c.line;
  }
}

TEST_F(RunTest, LongSequenceRunsEveryCommand) {
  std::string text = "printf x";
  // A redirection without a command word starts no program and opens nothing, so 2000 of them only
  // deepen the tree. Its left children nest some 2000 levels, which runSeq walks with a vector
  // instead of recursion.
  for (int i = 0; i < 2000; ++i) text += " & > nul";
  text += " & printf y";
  EXPECT_EQ(line(text), "xy");
}

TEST_F(RunTest, IfForms) {
  // This directory is the only match for *.txt, and the wildcard form is expected not to count it.
  // The plain name dir.txt goes through stat and does find it.
  mkdir("dir.txt");
  file("real.log", "x");
  // With the execute bit set below, tool answers to tool.EXE and tool.com. The plain file real.log
  // and the directory folder get no such second name.
  file("tool", "#!/bin/sh\n");
  ::chmod((root + "/tool").c_str(), 0755);
  mkdir("folder");
  sh.setVar("defd", "");
  // 10 GTR 9 compares numbers. 9a is not a number, so 10 GTR 9a compares texts, where "1" sorts
  // before "9" and the test fails. CMDEXTVERSION holds for values below 3, so 2 passes and 3 does
  // not.
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"if 10 GTR 9 printf y", "y"},
      {"if 10 GTR 9a printf y", ""},
      {"if 0x10 EQU 16 printf y", "y"},
      {"if 010 EQU 8 printf y", "y"},
      {"if /I abc==ABC printf y", "y"},
      {"if abc==ABC printf y", ""},
      {"if \"a\"==a printf y", ""},
      {"if not a==b printf y", "y"},
      {"if a==b (printf y) else (printf n)", "n"},
      {"if exist *.txt printf y", ""},
      {"if exist *.log printf y", "y"},
      {"if exist dir.txt printf y", "y"},
      {"if exist \"real.log\" printf y", "y"},
      {"if exist nothing.here printf y", ""},
      // A Windows program's name stands for the program without it.
      {"if exist tool.EXE printf y", "y"},
      {"if exist \"tool.com\" printf y", "y"},
      {"if exist real.log.exe printf y", ""},
      {"if exist folder.exe printf y", ""},
      {"if defined DEFD printf y", "y"},
      {"if defined nodef printf y", ""},
      {"if defined errorlevel printf y", ""},
      {"if cmdextversion 2 printf y", "y"},
      {"if cmdextversion 3 printf y", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.line), c.out) << c.line;

  line("sh -c \"exit 4\"");
  EXPECT_EQ(line("if errorlevel 4 printf y"), "y");
  // The printf before this ended with 0, so the level has to be raised to 4 again.
  line("sh -c \"exit 4\"");
  EXPECT_EQ(line("if errorlevel 5 printf y"), "");
  line("sh -c \"exit 4\"");
  // An operand that is not a decimal integer counts as 0, and 4 >= 0 holds.
  EXPECT_EQ(line("if errorlevel x printf y"), "y");
}

TEST_F(RunTest, OutputRedirection) {
  EXPECT_EQ(line("printf hi > out.txt"), "");
  EXPECT_EQ(read("out.txt"), "hi");
  line("printf more >> out.txt");
  EXPECT_EQ(read("out.txt"), "himore");
  // The new text is shorter than the old, so a file opened without truncation would read "newore".
  line("printf new > out.txt");
  EXPECT_EQ(read("out.txt"), "new");
  EXPECT_EQ(line("printf x > nul"), "");
  EXPECT_EQ(line("printf x > NUL:"), "");
  // The block's redirection is opened once for both commands. Opened anew for each, the second
  // would truncate the file and leave only "b".
  EXPECT_EQ(line("(printf a & printf b) > block.txt"), "");
  EXPECT_EQ(read("block.txt"), "ab");
  // The redirection ends with its command.
  EXPECT_EQ(line("printf a > f.txt & printf b"), "b");
  EXPECT_EQ(read("f.txt"), "a");
}

TEST_F(RunTest, DuplicationFollowsTheOrderWritten) {
  const char* both = "sh -c \"echo o; echo e >&2\"";
  // Stream 1 is already the file when 2>&1 copies its entry, so both texts land there.
  EXPECT_EQ(line(std::string(both) + " > f1.txt 2>&1"), "");
  EXPECT_EQ(read("f1.txt"), "o\ne\n");
  EXPECT_EQ(err->text(), "");
  // Stream 2 takes stream 1 as it was before the file replaced it.
  EXPECT_EQ(line(std::string(both) + " 2>&1 > f2.txt"), "e\n");
  EXPECT_EQ(read("f2.txt"), "o\n");
  EXPECT_EQ(err->text(), "");
  EXPECT_EQ(line(std::string(both) + " 2> nul"), "o\n");
  EXPECT_EQ(err->text(), "");
}

TEST_F(RunTest, RedirectionFailuresStopTheCommand) {
  mkdir("adir");
  struct Case {
    const char* line;
    const char* err;
    int64_t level;
  } cases[] = {
      {"cat < missing.txt", "The system cannot find the file specified.\r\n", 1},
      {"cat < adir", "The system cannot find the file specified.\r\n", 1},
      {"printf x > nodir\\f.txt", "The system cannot find the path specified.\r\n", 1},
      {"printf x > adir", "The system cannot find the path specified.\r\n", 1},
      {"printf x 2>&9", "The handle could not be duplicated during redirection of handle 2.\r\n",
       1},
      {"(printf x) >> nodir\\f.txt", "The system cannot find the path specified.\r\n", 1},
  };
  for (const auto& c : cases) {
    // A level other than 0 and 1 shows that the failure itself sets the 1.
    sh.errorlevel = 7;
    EXPECT_EQ(line(c.line), "") << c.line;
    EXPECT_EQ(err->text(), c.err) << c.line;
    EXPECT_EQ(sh.errorlevel, c.level) << c.line;
  }
  // Everything undone: the streams are the shell's own again.
  EXPECT_EQ(line("printf ok"), "ok");
  // Only streams 0, 1 and 2 remain; an entry kept under 3 during a redirection must be gone too.
  EXPECT_EQ(sh.fds.size(), 3u);
}

// While a standard stream is redirected, the stream it replaced is kept in
// the lowest free number from 3 on, and only as long.
TEST_F(RunTest, RedirectedStreamIsKeptInTheLowestFreeNumber) {
  EXPECT_EQ(line("(printf kept >&3 & printf file) > f.txt"), "kept");
  EXPECT_EQ(read("f.txt"), "file");
  // "> nul" comes first and keeps the old stream 1 in 3. "2> g.txt" then finds 3 taken and keeps
  // the old stream 2 in 4.
  EXPECT_EQ(line("(printf e >&4 & printf o >&3) > nul 2> g.txt"), "o");
  EXPECT_EQ(err->text(), "e");
  EXPECT_EQ(read("g.txt"), "");
  EXPECT_EQ(sh.fds.size(), 3u);
  // Redirecting stream 4 keeps nothing, since only 0 to 2 are kept, and the 3 of the earlier lines
  // ended with them. There is no entry to copy.
  EXPECT_EQ(line("printf x 4>&3"), "");
  EXPECT_EQ(err->text(), "The handle could not be duplicated during redirection of handle 4.\r\n");
}

TEST_F(RunTest, FailedRedirectionUndoesTheEarlierOnes) {
  // Comparing the pointers shows that the very same entry is put back, not an equal one.
  auto before = sh.fds[1];
  line("printf x > a.txt 2> nodir\\b.txt");
  EXPECT_EQ(sh.fds[1], before);
  // The file was opened before the second redirection failed, and printf never ran to write to it.
  EXPECT_EQ(read("a.txt"), "");
}

TEST_F(RunTest, InputRedirection) {
  file("in.txt", "b\na\n");
  EXPECT_EQ(line("sort < in.txt"), "a\r\nb\r\n");
  EXPECT_EQ(line("cat < nul"), "");
}

TEST_F(RunTest, Pipelines) {
  struct Case {
    const char* line;
    const char* out;
    int64_t level;
  } cases[] = {
      {"printf \"b\\na\\n\" | sort", "a\r\nb\r\n", 0},
      {"printf \"c\\nb\\na\\n\" | sort | head -n 1", "a\r\n", 0},
      {"true | false", "", 1},
      {"false | true", "", 0},
      {"(printf b & printf \"\\na\\n\") | sort", "a\r\nb\r\n", 0},
      {"printf x | cat > piped.txt", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line(c.line), c.out) << c.line;
    // The level is that of the last stage alone: "true | false" gives 1 and "false | true" gives
    // 0.
    EXPECT_EQ(sh.errorlevel, c.level) << c.line;
  }
  EXPECT_EQ(read("piped.txt"), "x");
}

// runPipe joins every stage before it returns, so a writer that kept going would hang this test.
TEST_F(RunTest, PipelineEndsWhenItsReaderStopsEarly) {
  // yes never stops by itself: the pipeline ends only if head's exit ends it.
  EXPECT_EQ(line("yes | head -n 1"), "y\n");
}

TEST_F(RunTest, BuiltinWriterStopsWhenItsReaderEnds) {
  std::string big;
  // Lines of 7 to 12 bytes make about 2.3 million bytes, far more than head needs for its one
  // line.
  for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
  file("big.txt", big);
  EXPECT_EQ(line("type big.txt | head -n 1"), "line 0\n");
  // Neither true nor echo reads its input, so the end of their stage alone has to release type.
  EXPECT_EQ(line("type big.txt | true"), "");
  EXPECT_EQ(line("type big.txt | echo done"), "done\r\n");
}

TEST_F(RunTest, PipelineStageChangesStayInTheStage) {
  sh.setVar("x", "0");
  line("set x=1 | true");
  EXPECT_EQ(sh.getVar("x"), "0");
  // Every stage's copy of the variables is made before any stage starts, so the second one still
  // sees 0.
  EXPECT_EQ(line("set x=2 | set x"), "x=0\r\n");
}

TEST_F(RunTest, PipelineStagesDoNotChangeTheShell) {
  // Starting from 2, the final 0 can only come from the last stage; the 5 in the middle is
  // dropped.
  line("sh -c \"exit 2\"");
  auto cwd = sh.cwd;
  line("true | sh -c \"exit 5\" | true");
  EXPECT_EQ(sh.errorlevel, 0);
  EXPECT_EQ(sh.cwd, cwd);
  EXPECT_EQ(sh.fds.size(), 3u);
}

TEST_F(RunTest, ExternalProgramOutcomes) {
  EXPECT_EQ(line("nosuch_program_q"), "");
  EXPECT_EQ(err->text(),
            "'nosuch_program_q' is not recognized as an internal or external command,\r\n"
            "operable program or batch file.\r\n");
  EXPECT_EQ(sh.errorlevel, 9009);
  EXPECT_EQ(sh.exitState.lastResult, 9009);

  file("notes.txt", "text");
  line("notes.txt");
  EXPECT_NE(err->text(), "");
  EXPECT_EQ(sh.errorlevel, 1);

  // An exit status keeps only its low eight bits: 300 - 256 = 44.
  line("sh -c \"exit 300\"");
  EXPECT_EQ(sh.errorlevel, 44);
  EXPECT_EQ(sh.exitState.lastResult, 44);
}

TEST_F(RunTest, ChildGetsDirectoryEnvironmentAndArguments) {
  file("a.txt", "");
  file("b.txt", "");
  sh.setVar("Greeting", "hello there");
  EXPECT_EQ(line("pwd"), root + "\n");
  // Variable names are case-sensitive in sh, so the child must receive the name spelled as it was
  // set.
  EXPECT_EQ(line("sh -c \"echo $Greeting\""), "hello there\n");
  // printf repeats its format for each argument, so the brackets show where one ends: the pattern
  // becomes two names, a=b stays whole and the quotes are gone.
  EXPECT_EQ(line("printf \"[%s]\" *.txt a=b \"x y\""), "[a.txt][b.txt][a=b][x y]");
  // The child needs PATH in the host's form, so no backslash of the shell's form may be left.
  EXPECT_EQ(line("sh -c \"echo $PATH\"").find('\\'), std::string::npos);
}

TEST_F(RunTest, LinesThatDoNothing) {
  struct Case {
    const char* line;
  } cases[] = {{""}, {"   "}, {"> made.txt"}, {"rem > rem.txt"}};
  for (const auto& c : cases) {
    // The 6 must survive: an empty line, a lone redirection and REM all return before anything
    // touches the level.
    sh.errorlevel = 6;
    EXPECT_EQ(line(c.line), "") << c.line;
    EXPECT_EQ(err->text(), "") << c.line;
    EXPECT_EQ(sh.errorlevel, 6) << c.line;
  }
  // A redirection without a command is never opened, so the file must not exist.
  EXPECT_NE(::access((root + "/made.txt").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace qorsh
