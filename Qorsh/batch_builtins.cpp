// The commands of batch files and a few companions: CALL, GOTO, SHIFT, EXIT,
// SETLOCAL, ENDLOCAL, ECHO, TYPE, CMD, VER, REM and PAUSE, and COLOR, BREAK
// and VERIFY, which are accepted and do nothing.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Harbex/osfiles.h"
#include "Harbex/screen/code.h"
#include "Qorsh/args.h"
#include "Qorsh/batchrun.h"
#include "Qorsh/builtins.h"
#include "Qorsh/expand.h"
#include "Qorsh/external.h"
#include "Qorsh/parse.h"
#include "Qorsh/run.h"
#include "Qorsh/shell.h"
#include "Qorsh/startup.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

std::vector<std::string_view> blankWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Writes the file to stream 1 a piece at a time, up to the size it had
// when TYPE began, so that "type a >> a" does not read back what it appends
// for ever. A file that reports no size (a device, a pipe, a file of /proc)
// is read to its end. Ctrl+C while a pipe or a device is waited for is the
// Interrupted error.
harbex::Status typeFile(Shell& sh, std::string_view name) {
  const harbex::Error missing = harbex::makeError("not found");
  auto path = sh.hostPath(name);
  if (!path) return missing;
  auto& files = *sh.host.files;
  auto info = files.stat(*path);
  if (!info || info->isDir) return missing;
  auto file = files.openFile(*path, harbex::kOpenRead, 0);
  if (!file) return file.error();
  const bool sized = info->isRegular() && info->size > 0;
  uint64_t left = sized ? static_cast<uint64_t>(info->size) : UINT64_MAX;
  std::string buf(64 * 1024, '\0');
  harbex::Status ok;
  while (left > 0) {
    auto n = (*file)->read(buf.data(), static_cast<size_t>(std::min<uint64_t>(buf.size(), left)));
    if (!n) {
      ok = n.error();
      break;
    }
    if (*n == 0) break;
    left -= *n;
    // A failed write has been reported; the rest would fail the same way.
    if (!sh.write(1, std::string_view(buf.data(), *n))) break;
  }
  (void)(*file)->close();
  return ok;
}

// One key from the terminal, in raw mode for the moment: through the
// prompt's key terminal when there is one, otherwise one opened for it.
// Ctrl+C counts as a key and as Ctrl+C.
void waitForTerminalKey(Shell& sh) {
  harbex::Result<harbex::screen::Code> key = harbex::makeError("no terminal");
  if (sh.term) {
    if (sh.term->resume()) key = sh.term->readKey();
    (void)sh.term->pause();
  } else if (sh.terminals.keys) {
    if (auto keys = sh.terminals.keys()) {
      key = (*keys)->readKey();
      (void)(*keys)->close();
    }
  }
  if (key && *key == harbex::screen::ctrlCode('c')) sh.interrupt();
}

// One key when stream 0 is the terminal; otherwise one byte of stream 0 (a
// file or a pipe shared with the commands after PAUSE), or its end.
void waitForKey(Shell& sh) {
  auto in = sh.reader(0);
  if (!in) return;
  if (harbex::isTerminal(in->osHandle())) {
    waitForTerminalKey(sh);
    return;
  }
  char c;
  (void)in->read(&c, 1);
}

void callCommand(Shell& sh, std::string_view text) {
  std::string expanded = expandPercent(sh, text, sh.batch != nullptr);
  LineTree tree = parseCached(sh, expanded);
  if (tree.error) {
    reportParseError(sh, *tree.error);
    return;
  }
  const Node* node = tree.node.get();
  if (!node) return;
  if (node->kind == NodeKind::Simple) {
    const auto& simple = static_cast<const SimpleNode&>(*node);
    CommandSplit split = commandName(simple.text);
    std::string word = split.word;
    std::erase(word, '"');
    // A built-in runs as itself even when a batch file of its name exists.
    if (!word.empty() && !findBuiltin(upper(split.word))) {
      FoundProgram prog = findProgram(sh, word);
      if (prog.found() && prog.isBatch) {
        auto undo = redirect(sh, simple.redirs);
        if (!undo) return;
        callBatch(sh, prog.path, splitArgs(split.rest), std::string(argumentText(split.rest)));
        undo->undo(sh);
        return;
      }
    }
  }
  run(sh, node);
}

}  // namespace

void biCall(Shell& sh, std::string_view args) {
  std::string_view text = trimLeftBlanks(args);
  if (sh.batch && !text.empty() && text[0] == ':') {
    size_t label = text.find_first_of(" \t,;=");
    std::string_view rest = label == std::string_view::npos ? "" : text.substr(label);
    callLabel(sh, splitArgs(text), std::string(argumentText(rest)));
    return;
  }
  callCommand(sh, text);
}

void biGoto(Shell& sh, std::string_view args) {
  if (sh.batch) gotoLabel(sh, *sh.batch, args);
}

void biShift(Shell& sh, std::string_view args) {
  if (!sh.batch) return;
  BatchFile& b = *sh.batch;
  std::string_view t = trimBlanks(args);
  if (t.size() == 2 && t[0] == '/' && t[1] >= '0' && t[1] <= '8') {
    size_t at = b.shift + static_cast<size_t>(t[1] - '0');
    if (at < b.args.size()) b.args.erase(b.args.begin() + static_cast<long>(at));
    return;
  }
  ++b.shift;
}

void biExit(Shell& sh, std::string_view args) {
  auto words = blankWords(args);
  size_t i = 0;
  bool toCaller = false;
  while (i < words.size() && equalFold(words[i], "/B")) {
    toCaller = true;
    ++i;
  }
  int64_t value = sh.errorlevel;
  if (i < words.size()) {
    if (auto n = parseNumber(words[i])) value = *n;
  }
  sh.exitState.exitCode = value;
  if (toCaller && sh.batch) {
    sh.batch->done = true;
    sh.errorlevel = value;
    sh.exitState.lastResult = value;
    // Leaving the outermost batch file: the shell ends with the ERRORLEVEL.
    if (!sh.batch->parent) sh.exitState.endsWithLastResult = false;
    return;
  }
  sh.exitState.code = value;
  sh.errorlevel = value;
  sh.exitState.exited = true;
}

void biSetlocal(Shell& sh, std::string_view args) {
  if (sh.batch && sh.batch->locals >= kMaxLocals) {
    sh.errorln("Maximum setlocal recursion level reached.");
    sh.errorlevel = 1;
    return;
  }
  auto frame = std::make_shared<LocalFrame>();
  frame->vars = sh.vars;
  frame->delayed = sh.delayed;
  frame->cwd = sh.cwd;
  frame->batch = sh.batch;
  sh.locals.push_back(std::move(frame));
  if (sh.batch) ++sh.batch->locals;
  for (std::string_view w : blankWords(args)) {
    std::string word = upper(w);
    if (word == "ENABLEDELAYEDEXPANSION") sh.delayed = true;
    if (word == "DISABLEDELAYEDEXPANSION") sh.delayed = false;
  }
  sh.errorlevel = 0;
}

void biEndlocal(Shell& sh, std::string_view) { endlocal(sh); }

void biEcho(Shell& sh, std::string_view args) {
  auto state = [&sh] { sh.out(sh.echo ? "ECHO is on.\r\n" : "ECHO is off.\r\n"); };
  if (args.empty()) {
    state();
    return;
  }
  // Only a short text can be ON or OFF; a code point takes at most four
  // bytes, so longer texts need not be upper-cased to be told apart.
  std::string_view trimmed = trimBlanks(args);
  std::string word = trimmed.size() <= 12 ? upper(trimmed) : std::string();
  if (word == "ON" || word == "OFF") {
    sh.echo = word == "ON";
    return;
  }
  static constexpr std::string_view kDropped = " \t.:/\\;,=+([]";
  std::string_view rest = args;
  if (kDropped.find(rest[0]) != std::string_view::npos) rest.remove_prefix(1);
  bool onlySpaces = args[0] == ' ' && rest.find_first_not_of(" \t") == std::string_view::npos;
  if (onlySpaces) {
    state();
    return;
  }
  std::string line(rest);
  line += "\r\n";
  sh.out(line);
}

void biType(Shell& sh, std::string_view args) {
  auto words = splitArgs(args);
  for (const auto& w : words) {
    std::string_view name = trimQuotes(w);
    if (words.size() > 1) sh.write(2, "\r\n" + std::string(name) + "\r\n\r\n\r\n");
    if (auto typed = typeFile(sh, name); !typed) {
      // Ctrl+C while a pipe or a device is waited for ends TYPE quietly.
      const bool interrupted = typed.error().is(harbex::ErrKind::Interrupted);
      if (!interrupted) sh.errorln("The system cannot find the file specified.");
      sh.errorlevel = 1;
      if (interrupted) return;
    }
  }
}

void biCmd(Shell& sh, std::string_view args) {
  Shell sub = subShell(sh);
  std::string_view text = trimBlanks(args);
  std::optional<std::string_view> command;
  while (!command && !text.empty() && text[0] == '/') {
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end])) ++end;
    std::string sw = upper(text.substr(0, end));
    text = trimBlanks(text.substr(end));
    if (sw == "/C" || sw == "/K") {
      command = text;
    } else if (sw == "/Q") {
      sub.echo = false;
    } else if (sw == "/V:ON") {
      sub.delayed = true;
    }
  }
  if (!command) return;
  // The quote rule of the program's own /C and /K: cmd /c ""C:\P F\x.exe" a"
  // runs x.exe, and so does cmd /c "C:\P F\x.exe".
  std::string line(*command);
  if (sh.host.files) line = cmdQuotes(line, sh.drives, sh.cwd, *sh.host.files);
  if (nestingRefused(sh)) return;
  sub.callDepth = sh.callDepth + 1;
  sh.errorlevel = sub.runLine(line);
  sh.exitState.exitCode = sh.errorlevel;
  passCancel(sh, sub);
}

void biVer(Shell& sh, std::string_view) {
  sh.out("\r\nQorsh [Version " + Version + "]\r\n");
  sh.errorlevel = 0;
}

void biRem(Shell&, std::string_view) {}

void biPause(Shell& sh, std::string_view) {
  sh.out("Press any key to continue . . . ");
  waitForKey(sh);
  sh.out("\r\n");
}

// COLOR, BREAK and VERIFY: stored batch files use them; here they have
// nothing to do.
void biAccepted(Shell&, std::string_view) {}

}  // namespace qorsh
