// Small commands that report or set one thing each: WHERE, CLS, PROMPT,
// PATH, DATE, TIME, VOL and CHCP.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/paths.h"
#include "Harbex/wildcard.h"
#include "Qorsh/builtins.h"
#include "Qorsh/external.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

bool onlyT(std::string_view args) { return upper(trimBlanks(args)) == "/T"; }

// Whether stream 1 shows on a terminal: the prompt's own output, or any
// stream that is a terminal.
bool outputIsTerminal(const Shell& sh) {
  auto it = sh.fds.find(1);
  if (it == sh.fds.end() || !it->second || !it->second->w) return false;
  if (sh.term && it->second == sh.termOut) return true;
  return it->second->w->isTerminal();
}

// WHERE /R: the files in the tree under root whose names match the pattern,
// or the pattern with one of the PATHEXT extensions, ignoring case; each
// directory's before its subdirectories', in name order.
std::vector<std::string> whereInTree(const Shell& sh, std::string_view root,
                                     std::string_view pattern) {
  std::vector<std::string> out;
  auto host = sh.hostPath(root);
  if (!host || !sh.host.files) return out;
  auto& files = *sh.host.files;
  auto info = files.stat(*host);
  if (!info || !info->isDir) return out;
  std::vector<std::string> wanted{lower(pattern)};
  for (const auto& ext : programExtensions(sh)) wanted.push_back(lower(std::string(pattern) + ext));
  auto visit = [&](const std::string& dir, harbex::Dir&, const std::vector<harbex::DirEntry>& entries) {
    for (const auto& e : entries) {
      if (e.isDir) continue;
      std::string name = lower(e.name);
      for (const auto& w : wanted) {
        if (!harbex::wildMatch(w, name)) continue;
        out.push_back(sh.drives.windowsPath(harbex::joinPath(dir, e.name)));
        break;
      }
    }
    return true;
  };
  harbex::walkTree(files, *host, visit);
  return out;
}

}  // namespace

void biWhere(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "WHERE"));
  // /Q: nothing is written, the ERRORLEVEL alone tells. /R dir: the
  // patterns are looked for in that tree instead of on PATH.
  bool quiet = a.has("Q");
  std::vector<std::string> names = a.operands();
  std::optional<std::string> root;
  if (a.has("R") && !names.empty()) {
    root = names.front();
    names.erase(names.begin());
  }
  bool any = false;
  auto show = [&](const std::string& path) {
    any = true;
    if (!quiet) sh.out(path + "\r\n");
  };
  for (const auto& name : names) {
    if (root) {
      for (const auto& path : whereInTree(sh, *root, name)) show(path);
      continue;
    }
    FoundProgram found = findProgram(sh, name);
    if (found.found()) show(found.path);
  }
  if (any) {
    sh.errorlevel = 0;
    return;
  }
  if (!quiet) sh.errorln("INFO: Could not find files for the given pattern(s).");
  sh.errorlevel = 1;
}

void biCls(Shell& sh, std::string_view) {
  // Home and clear on a terminal; a form feed where the text goes to a file
  // or a program.
  sh.out(outputIsTerminal(sh) ? "\x1b[H\x1b[2J" : "\f");
}

void biPrompt(Shell& sh, std::string_view args) {
  std::string_view text = trimLeftBlanks(args);
  sh.setVar("PROMPT", text.empty() ? std::string("$P$G") : std::string(text));
}

void biPath(Shell& sh, std::string_view args) {
  std::string_view text = trimBlanks(args);
  if (text.empty()) {
    auto path = sh.getVar("PATH");
    sh.out("PATH=" + (path ? *path : std::string("(null)")) + "\r\n");
    return;
  }
  if (text == ";") {
    sh.removeVar("PATH");
    return;
  }
  if (text[0] == '=') text.remove_prefix(1);
  sh.setVar("PATH", std::string(text));
}

void biDate(Shell& sh, std::string_view args) {
  std::tm tm = localNow();
  char date[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900);
  sh.out((onlyT(args) ? std::string() : "The current date is: ") + date + "\r\n");
}

void biTime(Shell& sh, std::string_view args) {
  if (!onlyT(args)) {
    sh.out("The current time is: " + sh.getVar("TIME").value_or("") + "\r\n");
    return;
  }
  std::tm tm = localNow();
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);
  sh.out(std::string(time) + "\r\n");
}

void biVol(Shell& sh, std::string_view) {
  std::string drive = sh.cwd.substr(0, 1);
  sh.out(" Volume in drive " + drive + " has no label.\r\n Volume Serial Number is 0000-0000\r\n");
}

// Text is UTF-8 throughout, so the code page is 65001 whatever a batch file
// asks for; a number is accepted so that "chcp 65001 >nul" and the like go on.
void biChcp(Shell& sh, std::string_view args) {
  std::string a(trimBlanks(args));
  if (!a.empty() && a.find_first_not_of("0123456789") != std::string::npos) {
    sh.errorln("Parameter format not correct - " + a);
    sh.errorlevel = 1;
    return;
  }
  sh.out("Active code page: 65001.\r\n");
  sh.errorlevel = 0;
}

}  // namespace qorsh
