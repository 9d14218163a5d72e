#include "Qorsh/prompt.h"

#include <new>

#include "Qorsh/histfile.h"
#include "Qorsh/lineedit.h"
#include "Qorsh/prompttext.h"
#include "Qorsh/readline.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

bool hasEditor(const Shell& sh) { return sh.term && sh.editor; }

LineRead readStdinLine(Shell& sh) {
  auto r = sh.reader(0);
  // With no stream 0, an empty reader stands in so that callers still get an ordinary LineRead.
  if (!r) {
    harbex::EmptyReader empty;
    return readLineFrom(empty);
  }
  return readLineFrom(*r);
}

// The next line at the prompt; a line that could not get the memory it
// needs is reported and given up, as a Ctrl+C gives it up.
harbex::Result<std::string> promptLine(Shell& sh) {
  try {
    return readPromptLine(sh, sh.echo ? prompt(sh) : std::string());
  } catch (const std::bad_alloc&) {
    sh.notEnoughMemory();
    return harbex::makeError(std::string(kNotEnoughMemory));
  }
}

}  // namespace

harbex::Result<std::string> readEditedLine(Shell& sh, std::string_view promptText, bool answer) {
  if (!hasEditor(sh)) return harbex::makeError("no line editor");
  if (auto st = sh.term->resume(); !st) return st.error();
  // The result is held until the terminal is paused, so a failed read pauses it too.
  auto line = readThroughEditor(sh, promptText, answer);
  (void)sh.term->pause();
  return line;
}

harbex::Result<std::string> readPromptLine(Shell& sh, std::string_view promptText) {
  if (hasEditor(sh)) return readEditedLine(sh, promptText, false);
  sh.out(promptText);
  LineRead got = readStdinLine(sh);
  if (got.tooLong) {
    // Refused whole: the rest of it is no command either.
    sh.errorln(kLineTooLong);
    while (got.tooLong) got = readStdinLine(sh);
    if (got.error && !got.error->is(harbex::ErrKind::Eof)) return *got.error;
    return harbex::makeError(std::string(kLineTooLong));
  }
  if (got.error && got.error->is(harbex::ErrKind::Interrupted)) return harbex::interruptedError();
  if (got.error && !got.gotBytes) return *got.error;
  if (!sh.quietInput) sh.out(got.line + "\r\n");
  return got.line;
}

harbex::Result<std::string> readAnswer(Shell& sh, std::string_view question) {
  if (hasEditor(sh)) return readEditedLine(sh, question, true);
  // The standard streams may be a pipe or a file that other commands read
  // and write: the question goes to the person at the terminal, or nowhere.
  if (!sh.terminals.question) return harbex::makeError("no terminal to ask on");
  auto tty = sh.terminals.question();
  if (!tty) return tty.error();
  if (auto asked = (*tty)->write(question); !asked) return asked.error();
  LineRead got = readLineFrom(**tty);
  (void)(*tty)->close();
  if (got.error && got.error->is(harbex::ErrKind::Interrupted)) return *got.error;
  if (!got.hasLine()) return *got.error;
  return got.line;
}

bool terminateBatch(Shell& sh) {
  for (;;) {
    auto answer = readAnswer(sh, "Terminate batch job (Y/N)? ");
    if (!answer) return true;
    // " y " counts as Y, while "yes" matches neither letter and the question is asked again.
    std::string a = upper(trimBlanks(*answer));
    if (a == "Y") return true;
    if (a == "N") return false;
  }
}

void installInterruptQuestion(Shell& sh) { sh.batchInterruptPolicy = terminateBatch; }

int runPrompt(Shell& sh, bool skipFirstBlank) {
  sh.interactive = true;
  // Lines typed at the terminal are kept across sessions; lines that come
  // from a pipe or a file are not typed ones.
  std::unique_ptr<HistoryFile> saved;
  if (sh.term) {
    sh.termOut = sh.fds[1];
    openLineEditor(sh);
    saved = openHistoryFile(sh);
    if (auto lines = saved ? saved->load() : std::vector<std::string>{}) {
      sh.editor->remember(*lines);
    } else {
      saved.reset();
    }
    (void)sh.term->pause();
  }
  bool skipBlank = skipFirstBlank;
  while (!sh.exitState.exited) {
    if (sh.echo && !skipBlank) sh.out("\r\n");
    skipBlank = false;
    auto line = promptLine(sh);
    if (!line) {
      if (line.error().message == kLineTooLong || line.error().message == kNotEnoughMemory) {
        continue;  // reported; the next line may do
      }
      if (line.error().is(harbex::ErrKind::Interrupted)) {
        // Giving up the line is what this Ctrl+C did.
        sh.interrupted->store(false);
        skipBlank = true;
        continue;
      }
      break;
    }
    if (saved) (void)saved->append(*line);
    if (trimBlanks(*line).empty()) {
      skipBlank = true;
      continue;
    }
    sh.interrupted->store(false);
    sh.cancelled = false;
    sh.runLine(*line);
  }
  return static_cast<int>(sh.exitState.exited ? sh.exitState.code : sh.errorlevel);
}

}  // namespace qorsh
