/*
 * Runs the prompt code on an in-memory shell and compares the exact text it writes. The expected
 * outputs follow the path without a line editor, where readPromptLine writes the prompt, takes a
 * line from standard input and echoes it. Questions go to a separate terminal that
 * testkit::answerOn supplies, so the tests can check that standard input and output are left
 * alone. The later tests raise interrupts inside and outside a batch and drive the whole runPrompt
 * loop until its input ends or EXIT runs.
 */
#include "Qorsh/prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Qorsh/batch.h"
#include "Qorsh/prompttext.h"
#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

// A shell in C:\Users\ann with no files layer, reading input.
struct PromptShell : testkit::TestShell {
  // Without an argument the input is at its end from the start.
  explicit PromptShell(std::string input = "")
      : TestShell({.cwd = "C:\\Users\\ann", .files = false}, std::move(input)) {}
};

// Codes work in either case. An unknown code such as "$x" vanishes, "$$" gives a single dollar
// sign, and a lone "$" at the end of the value stays.
TEST(Prompt, ReplacesDollarCodes) {
  struct Case {
    std::string value, want;
  } cases[] = {
      {"$P$G", "C:\\Users\\ann>"},
      {"$p$g", "C:\\Users\\ann>"},
      {"$N$Q$S$$", "C= $"},
      {"$a$b$c$f$l", "&|()<"},
      {"$e[1m$h", "\x1b[1m\b"},
      {"$x", ""},
      {"a$", "a$"},
      {"plain", "plain"},
      {"", ""},
  };
  PromptShell p;
  for (const auto& c : cases) {
    p.sh.setVar("PROMPT", c.value);
    EXPECT_EQ(prompt(p.sh), c.want) << c.value;
  }
}

// A writer that says it is a terminal.
class TerminalOutput : public harbex::StringWriter {
 public:
  // This answer alone makes the shell replace control characters; the text is still collected as
  // in the base class.
  bool isTerminal() const override { return true; }
};

// A directory's name may hold escape sequences: on a terminal the prompt's
// $P, CD and the PUSHD list show its control characters as "?", while $E
// still writes an escape. Redirected output keeps the bytes.
TEST(Prompt, DirectoryNamesShowControlCharactersOnATerminal) {
  PromptShell p;
  p.sh.cwd = "C:\\x\x1b]2;PWNED\x07";
  p.sh.dirStack = {"C:\\d\x1b[31m"};
  p.sh.setVar("PROMPT", "$E[1m$P$G");
  EXPECT_EQ(prompt(p.sh), "\x1b[1mC:\\x\x1b]2;PWNED\x07>");
  EXPECT_EQ(p.line("cd & pushd"), "C:\\x\x1b]2;PWNED\x07\r\nC:\\d\x1b[31m\r\n");
  auto tty = std::make_shared<TerminalOutput>();
  // Swaps stream 1 only after the checks above, so the same directory and stack are shown first
  // raw, then with each control character turned into one "?".
  p.sh.fds[1] = std::make_shared<FDesc>(FDesc{nullptr, tty});
  EXPECT_EQ(prompt(p.sh), "\x1b[1mC:\\x?]2;PWNED?>");
  p.sh.runLine("cd & pushd");
  EXPECT_EQ(tty->text(), "C:\\x?]2;PWNED?\r\nC:\\d?[31m\r\n");
}

TEST(Prompt, DefaultIsDirectoryAndGreaterThan) {
  PromptShell p;
  EXPECT_EQ(prompt(p.sh), "C:\\Users\\ann>");
}

TEST(Prompt, DateAndTimeCodesUseTheirVariables) {
  PromptShell p;
  p.sh.setVar("DATE", "Tue 03/04/2025");
  p.sh.setVar("TIME", " 9:05:00.00");
  p.sh.setVar("PROMPT", "[$D|$T]");
  EXPECT_EQ(prompt(p.sh), "[Tue 03/04/2025| 9:05:00.00]");
}

// Both CR LF and a bare LF end a line and are stripped. quietInput drops the echo of the line but
// not the prompt. The last read comes after the output check because it writes the prompt once
// more before it meets the end of input, which is an error and not an empty line.
TEST(ReadPromptLine, EchoesLineUnlessQuiet) {
  PromptShell p("dir\r\nver\n");
  auto line = readPromptLine(p.sh, "C:\\>");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "dir");
  p.sh.quietInput = true;
  EXPECT_EQ(*readPromptLine(p.sh, "C:\\>"), "ver");
  EXPECT_EQ(p.out->text(), "C:\\>dir\r\nC:\\>");
  EXPECT_FALSE(readPromptLine(p.sh, "C:\\>"));
}

// asked counts how often the question must appear. Blanks and case around the answer don't matter,
// and anything but Y or N asks again. Running out of input counts as yes: "what" is refused, the
// second question finds no answer, so asked is 2.
TEST(TerminateBatch, AsksUntilYesOrNo) {
  struct Case {
    std::string input;
    bool yes;
    int asked;
  } cases[] = {
      {"n\n", false, 1},
      {" Y \n", true, 1},
      {"maybe\nx\nN\n", false, 3},
      {"", true, 1},
      {"what\n", true, 2},
  };
  for (const auto& c : cases) {
    // Standard input and output are data: the question goes to the terminal.
    PromptShell p("n\n");
    auto tty = testkit::answerOn(p.sh, c.input);
    EXPECT_EQ(terminateBatch(p.sh), c.yes) << c.input;
    std::string want;
    for (int i = 0; i < c.asked; ++i) want += "Terminate batch job (Y/N)? ";
    EXPECT_EQ(tty->shown, want) << c.input;
    EXPECT_EQ(p.out->text(), "") << c.input;
  }
  // Without a terminal nobody can say no.
  PromptShell none("n\n");
  // The "n" waiting on standard input must not be taken as the answer.
  EXPECT_TRUE(terminateBatch(none.sh));
  EXPECT_EQ(none.out->text(), "");
}

// checkInterrupt clears the interrupted flag but sets cancelled, which is why the second call
// still returns true with the flag already off.
TEST(CheckInterrupt, OutsideBatchCancels) {
  PromptShell p;
  EXPECT_FALSE(p.sh.checkInterrupt());
  p.sh.interrupt();
  EXPECT_TRUE(p.sh.checkInterrupt());
  EXPECT_TRUE(p.sh.cancelled);
  EXPECT_FALSE(p.sh.interrupted->load());
  EXPECT_TRUE(p.sh.checkInterrupt());  // stays cancelled
  EXPECT_EQ(p.out->text(), "");
}

// A yes marks the inner batch and its parent as done, so the caller doesn't carry on either. A no
// leaves both running; the flag is cleared in both cases, so one Ctrl+C asks only once.
TEST(CheckInterrupt, InBatchAsksAndEndsTheWholeChain) {
  for (bool yes : {true, false}) {
    PromptShell p;
    auto tty = testkit::answerOn(p.sh, yes ? "y\n" : "n\n");
    auto outer = std::make_shared<BatchFile>();
    auto inner = std::make_shared<BatchFile>();
    inner->parent = outer;
    p.sh.batch = inner;
    p.sh.interrupt();
    EXPECT_EQ(p.sh.checkInterrupt(), yes);
    EXPECT_EQ(inner->done, yes);
    EXPECT_EQ(outer->done, yes);
    EXPECT_EQ(p.sh.cancelled, yes);
    EXPECT_FALSE(p.sh.interrupted->load());
    EXPECT_EQ(tty->shown, "Terminate batch job (Y/N)? ");
  }
}

// The terminal holds an "n" that would keep the batch going if it were asked; the empty shown
// proves that it wasn't.
TEST(CheckInterrupt, WithoutAPolicyTheBatchEnds) {
  PromptShell p;
  p.sh.batchInterruptPolicy = nullptr;
  auto tty = testkit::answerOn(p.sh, "n\n");
  p.sh.batch = std::make_shared<BatchFile>();
  p.sh.interrupt();
  EXPECT_TRUE(p.sh.checkInterrupt());
  EXPECT_TRUE(p.sh.batch->done);
  EXPECT_EQ(tty->shown, "");
}

// Each expected text ends in a prompt, since the loop writes one before it finds the input at its
// end. A blank line suppresses the empty line before the next prompt. ECHO OFF hides prompts and
// empty lines, but typed lines are still echoed, because only quietInput governs that. A last line
// without a line feed is run like the others.
TEST(runPrompt, RedirectedInputShowsEachCommandAfterItsPrompt) {
  const std::string p = "C:\\Users\\ann>";
  struct Case {
    std::string input;
    bool skipFirst, quiet;
    std::string want;
  } cases[] = {
      {"echo a\necho b\n", true, false,
       p + "echo a\r\na\r\n\r\n" + p + "echo b\r\nb\r\n\r\n" + p},
      {"echo a\r\n", false, false, "\r\n" + p + "echo a\r\na\r\n\r\n" + p},
      {"echo a\n", true, true, p + "a\r\n\r\n" + p},
      {"\n  \necho a", true, false, p + "\r\n" + p + "  \r\n" + p + "echo a\r\na\r\n\r\n" + p},
      {"echo off\necho a\necho on\n", true, false,
       p + "echo off\r\necho a\r\na\r\necho on\r\n\r\n" + p},
  };
  for (const auto& c : cases) {
    PromptShell ps(c.input);
    ps.sh.quietInput = c.quiet;
    EXPECT_EQ(runPrompt(ps.sh, c.skipFirst), 0) << c.input;
    EXPECT_EQ(ps.out->text(), c.want) << c.input;
    EXPECT_TRUE(ps.sh.interactive);
  }
}

// EXIT ends the loop before the next line is read, so "never" isn't even echoed. When the input
// just ends, the result is the last errorlevel, here 9009 from the unknown command.
TEST(runPrompt, ReturnsExitCodeOrLastErrorlevel) {
  PromptShell exits("exit 3\necho never\n");
  EXPECT_EQ(runPrompt(exits.sh, true), 3);
  EXPECT_EQ(exits.out->text().find("never"), std::string::npos);

  PromptShell ends("nosuchcommand-qorsh\n");
  EXPECT_EQ(runPrompt(ends.sh, true), 9009);
}

// runPrompt resets both flags after it has read a line and before it runs it, so a Ctrl+C left
// from earlier doesn't cancel the new command.
TEST(runPrompt, ClearsInterruptBeforeEachLine) {
  PromptShell ps("echo a\n");
  ps.sh.interrupt();
  ps.sh.cancelled = true;
  runPrompt(ps.sh, true);
  EXPECT_NE(ps.out->text().find("a\r\n"), std::string::npos);
}

}  // namespace
}  // namespace qorsh
