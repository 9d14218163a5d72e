// The interactive prompt: the loop that reads command lines and runs them,
// the prompt text with its $ codes, one-line questions asked while commands
// run, and the Ctrl+C check between batch lines and loop passes.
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

// The PROMPT variable with its $ codes replaced.
std::string prompt(const Shell& sh);

// One command line: through the line editor when there is one, otherwise
// the prompt is written to stream 1 and a line read from stream 0.
harbex::Result<std::string> readPromptLine(Shell& sh, std::string_view promptText);
// The answer to a question, asked on the terminal: through the line editor
// when there is one, otherwise on the host's question terminal (never on
// the standard streams, which may be data). Never echoed, never kept in the
// history. An error when there is no terminal or Ctrl+C cut the answer short.
harbex::Result<std::string> readAnswer(Shell& sh, std::string_view question);

// Asks "Terminate batch job (Y/N)? " until it gets Y or N; true for yes or
// when no answer can be read (no terminal, Ctrl+C again).
bool terminateBatch(Shell& sh);
// Whether the current work must stop because of Ctrl+C. Takes the
// interrupt; inside a batch asks whether to end it, and on yes ends every
// running batch file and cancels the command line.
bool checkInterrupt(Shell& sh);
// Ends every running batch file and gives up the command line, as a yes to
// the question does.
void cancelLine(Shell& sh);

// The error of a line given up by Ctrl+C.
harbex::Error interruptedError();
bool isInterrupted(const harbex::Error& e);

// Reads through the line editor with the key terminal resumed for the
// duration.
harbex::Result<std::string> readEditedLine(Shell& sh, std::string_view prompt, bool answer);

}  // namespace qorsh
