// The interactive prompt: the loop that reads command lines and runs them,
// one-line questions asked while commands run, and the question whether
// Ctrl+C ends a batch file.
#pragma once

#include <string>
#include <string_view>

#include "Harbex/result.h"

namespace qorsh {

class Shell;

// Reads and runs lines until EXIT or the end of input; returns the exit
// code. With sh.term set, lines are read through the line editor. The
// first empty line before the prompt is left out when skipFirstBlank is set
// (the banner already ends in one).
int runPrompt(Shell& sh, bool skipFirstBlank);

// One command line: through the line editor when there is one, otherwise
// the prompt is written to stream 1 and a line read from stream 0.
harbex::Result<std::string> readPromptLine(Shell& sh, std::string_view promptText);
// The answer to a question, asked on the terminal: through the line editor
// when there is one, otherwise on the question terminal (never on
// the standard streams, which may be data). Never echoed, never kept in the
// history. An error when there is no terminal or Ctrl+C cut the answer short.
harbex::Result<std::string> readAnswer(Shell& sh, std::string_view question);

// Asks "Terminate batch job (Y/N)? " until it gets Y or N; true for yes or
// when no answer can be read (no terminal, Ctrl+C again).
bool terminateBatch(Shell& sh);
// Makes terminateBatch the shell's answer to Ctrl+C in a batch file (its
// interrupt policy), so that the person decides.
void installInterruptQuestion(Shell& sh);

// Reads through the line editor with the key terminal resumed for the
// duration.
harbex::Result<std::string> readEditedLine(Shell& sh, std::string_view prompt, bool answer);

}  // namespace qorsh
