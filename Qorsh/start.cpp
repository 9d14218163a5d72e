// START: a command line run beside the shell, or, with /WAIT, run to its end
// in a shell of its own before START returns.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "Harbex/host.h"
#include "Qorsh/batchrun.h"
#include "Qorsh/builtins.h"
#include "Qorsh/external.h"
#include "Qorsh/fileops.h"
#include "Qorsh/run.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

struct StartLine {
  bool wait = false;
  std::string dir;           // /D; empty: the current directory
  std::string_view command;  // the rest, to run
};

// A word up to the next blank, or a quoted one up to its closing quote;
// text is moved past it.
std::string_view takeWord(std::string_view& text) {
  size_t end = 0;
  if (!text.empty() && text[0] == '"') {
    end = text.find('"', 1);
    end = end == std::string_view::npos ? text.size() : end + 1;
  } else {
    while (end < text.size() && !isBlank(text[end])) ++end;
  }
  std::string_view word = text.substr(0, end);
  text = trimBlanks(text.substr(end));
  return word;
}

// The options in front of the command: one window title (the first quoted
// word; a later one is the command, such as a program path with blanks),
// /WAIT, /D with the directory in the same word or the next one, and other
// switches, which have nothing to do here (/B, /MIN, /I, /HIGH ...).
// A word that the rules take for a path is the command ("start /wait
// /usr/bin/make").
StartLine parseStart(std::string_view args, const SwitchRules& rules) {
  StartLine s;
  std::string_view text = trimBlanks(args);
  bool titled = false;
  while (!text.empty()) {
    if (text[0] == '"') {
      size_t close = text.find('"', 1);
      // A title without its closing quote ends the options; the quote
      // stays with the command.
      if (titled || close == std::string_view::npos) break;
      titled = true;
      text = trimBlanks(text.substr(close + 1));
      continue;
    }
    if (text[0] != '/') break;
    std::string_view rest = text;
    std::string_view word = takeWord(rest);
    if (rules.isPath(word)) break;
    text = rest;
    std::string sw = upper(word);
    if (sw == "/WAIT") {
      s.wait = true;
    } else if (sw == "/D") {
      s.dir = trimQuotes(takeWord(text));
    } else if (sw.starts_with("/D")) {
      s.dir = trimQuotes(word.substr(2));
    }
  }
  s.command = text;
  return s;
}

// Runs the line in a copy of the shell, in dir, and takes its result.
void runWaiting(Shell& sh, std::string_view command, const std::string& dir) {
  if (nestingRefused(sh)) return;
  Shell sub = subShell(sh);
  sub.setCwd(dir);
  sub.callDepth = sh.callDepth + 1;
  sh.errorlevel = sub.runLine(command);
  passCancel(sh, sub);
}

// Starts another qorsh for the line: it outlives this shell if it must,
// reads nothing (its standard input is empty), writes where this shell's
// streams 1 and 2 go, and has the shell's variables and the directory.
void startBeside(Shell& sh, std::string_view command, const std::string& dir) {
  if (!sh.host.processes || sh.host.program.empty()) {
    sh.errorln("There is no way to start another Qorsh here.");
    sh.errorlevel = 1;
    return;
  }
  harbex::Cmd cmd;
  cmd.path = sh.host.program;
  cmd.args = {"qorsh"};
  if (!sh.echo) cmd.args.emplace_back("/Q");
  cmd.args.emplace_back("/C");
  // A /C string that begins with a quote loses its outer quotes; quotes put
  // around it keep the line as it is.
  cmd.args.push_back(command[0] == '"' ? "\"" + std::string(command) + "\""
                                       : std::string(command));
  if (auto host = sh.hostPath(dir)) cmd.dir = *host;
  cmd.env = childEnviron(sh);
  cmd.stdoutStream = sh.writer(1);
  cmd.stderrStream = sh.writer(2);
  auto proc = sh.host.processes->start(std::move(cmd));
  if (!proc) {
    sh.errorln(proc.error().message);
    sh.errorlevel = 1;
    return;
  }
  // Collected when it ends, so that no finished child stays behind. Without
  // a thread for that it is collected when this program ends.
  try {
    std::thread([p = *proc] { (void)p->wait(); }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

void biStart(Shell& sh, std::string_view args) {
  StartLine s = parseStart(args, switchRules(sh, "START"));
  if (s.command.empty()) return;
  std::string dir = sh.cwd;
  if (!s.dir.empty()) {
    auto host = sh.hostPath(s.dir);
    auto info = host && sh.host.files ? sh.host.files->stat(*host)
                                      : harbex::Result<harbex::FileInfo>(harbex::makeError(""));
    if (!info || !info->isDir) {
      sh.errorln(kPathNotFound);
      sh.errorlevel = 1;
      return;
    }
    dir = sh.drives.windowsPath(*host);
  }
  if (s.wait) {
    runWaiting(sh, s.command, dir);
  } else {
    startBeside(sh, s.command, dir);
  }
}

}  // namespace qorsh
