#include "Qorsh/prompt.h"

#include "Qorsh/batch.h"
#include "Qorsh/lineedit.h"
#include "Qorsh/readline.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

bool hasEditor(const Shell& sh) { return sh.term && sh.editor; }

LineRead readStdinLine(Shell& sh) {
  auto r = sh.reader(0);
  if (!r) {
    harbex::EmptyReader empty;
    return readLineFrom(empty);
  }
  return readLineFrom(*r);
}

}  // namespace

harbex::Error interruptedError() {
  return harbex::makeError("interrupted", harbex::ErrKind::Interrupted);
}

bool isInterrupted(const harbex::Error& e) { return e.is(harbex::ErrKind::Interrupted); }

harbex::Result<std::string> readEditedLine(Shell& sh, std::string_view promptText, bool answer) {
  if (!hasEditor(sh)) return harbex::makeError("no line editor");
  if (auto st = sh.term->resume(); !st) return st.error();
  auto line = readThroughEditor(sh, promptText, answer);
  (void)sh.term->pause();
  return line;
}

std::string prompt(const Shell& sh) {
  std::string text = sh.getVar("PROMPT").value_or("");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (asciiUpper(text[++i])) {
      case '$': out += '$'; break;
      case 'A': out += '&'; break;
      case 'B': out += '|'; break;
      case 'C': out += '('; break;
      case 'D': out += sh.getVar("DATE").value_or(""); break;
      case 'E': out += '\x1b'; break;
      case 'F': out += ')'; break;
      case 'G': out += '>'; break;
      case 'H': out += '\b'; break;
      case 'L': out += '<'; break;
      case 'N': out += sh.cwd.substr(0, 1); break;
      case 'P': out += sh.cwd; break;
      case 'Q': out += '='; break;
      case 'S': out += ' '; break;
      case 'T': out += sh.getVar("TIME").value_or(""); break;
      default: break;
    }
  }
  return out;
}

harbex::Result<std::string> readPromptLine(Shell& sh, std::string_view promptText) {
  if (hasEditor(sh)) return readEditedLine(sh, promptText, false);
  sh.out(promptText);
  LineRead got = readStdinLine(sh);
  if (got.error && isInterrupted(*got.error)) return interruptedError();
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
  if (got.error && isInterrupted(*got.error)) return *got.error;
  if (!got.hasLine()) return *got.error;
  return got.line;
}

bool terminateBatch(Shell& sh) {
  for (;;) {
    auto answer = readAnswer(sh, "Terminate batch job (Y/N)? ");
    if (!answer) return true;
    std::string a = upper(trimBlanks(*answer));
    if (a == "Y") return true;
    if (a == "N") return false;
  }
}

bool checkInterrupt(Shell& sh) {
  if (sh.cancelled) return true;
  // A plain read first: the flag is almost always clear, and taking the
  // cache line for writing on every batch line and FOR pass is not free.
  if (!sh.interrupted->load(std::memory_order_relaxed)) return false;
  if (!sh.interrupted->exchange(false)) return false;
  if (sh.batch && !terminateBatch(sh)) return false;
  cancelLine(sh);
  return true;
}

void cancelLine(Shell& sh) {
  for (auto b = sh.batch; b; b = b->parent) b->done = true;
  sh.cancelled = true;
}

int runPrompt(Shell& sh, bool skipFirstBlank) {
  sh.Interactive = true;
  if (sh.term) {
    sh.termOut = sh.fds[1];
    openLineEditor(sh);
    (void)sh.term->pause();
  }
  bool skipBlank = skipFirstBlank;
  while (!sh.exited) {
    if (sh.echo && !skipBlank) sh.out("\r\n");
    skipBlank = false;
    auto line = readPromptLine(sh, sh.echo ? prompt(sh) : std::string());
    if (!line) {
      if (isInterrupted(line.error())) {
        // Giving up the line is what this Ctrl+C did.
        sh.interrupted->store(false);
        skipBlank = true;
        continue;
      }
      break;
    }
    if (trimBlanks(*line).empty()) {
      skipBlank = true;
      continue;
    }
    sh.interrupted->store(false);
    sh.cancelled = false;
    sh.runLine(*line);
  }
  return static_cast<int>(sh.exited ? sh.exitCode : sh.errorlevel);
}

}  // namespace qorsh
