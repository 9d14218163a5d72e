// FIND and FINDSTR: the lines of files, or of standard input, that hold a
// text or match a pattern.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Qorsh/args.h"
#include "Qorsh/builtins.h"
#include "Qorsh/fileops.h"
#include "Qorsh/findstrexpr.h"
#include "Qorsh/inputs.h"
#include "Qorsh/linematch.h"
#include "Qorsh/lines.h"
#include "Qorsh/readline.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// The ERRORLEVEL of a search: 0 when a line was selected, 1 when none was,
// 2 when the command line was wrong. A failed write has set its own.
void searchResult(Shell& sh, const LineOutput& out, bool found) {
  if (!out.failed()) sh.errorlevel = found ? 0 : 1;
}

void commandLineError(Shell& sh, std::string_view message) {
  sh.errorln(message);
  sh.errorlevel = 2;
}

std::string decimal(uint64_t n) { return std::to_string(n); }

// FINDSTR's command line.
struct FindstrArgs {
  bool begins = false, ends = false, exact = false;  // /B, /E, /X
  bool ignoreCase = false, invert = false, numbers = false;
  bool literal = false;
  std::vector<std::string> strings;
  std::vector<std::string> operands;
  std::vector<std::string> stringFiles;  // /G:
  std::vector<std::string> listFiles;    // /F:
};

// Reads the switches, search strings and file names. A switch word is /C:,
// /G: or /F: with its value, /OFF or /OFFLINE (nothing to do here), or made
// only of the letters B, E, I, L, N, R, V and X; any other is refused, since
// reading it letter by letter would search with options nobody asked for.
// A word that the rules take for a path is a name, as any other word.
bool parseFindstr(std::string_view args, FindstrArgs& a, const SwitchRules& rules) {
  bool regexpSeen = false, literalByC = false, stringsGiven = false;
  for (const auto& word : splitArgs(args)) {
    if (word.size() < 2 || word[0] != '/' || rules.isPath(word)) {
      std::string_view text = trimQuotes(word);
      if (stringsGiven) {
        a.operands.emplace_back(text);
        continue;
      }
      stringsGiven = true;
      size_t i = 0;
      while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) a.strings.emplace_back(text.substr(start, i - start));
      }
      continue;
    }
    std::string up = upper(word);
    std::string_view value = trimQuotes(std::string_view(word).substr(std::min<size_t>(3, word.size())));
    if (up.starts_with("/C:")) {
      a.strings.emplace_back(value);
      if (!regexpSeen) literalByC = true;
      stringsGiven = true;
    } else if (up.starts_with("/G:")) {
      a.stringFiles.emplace_back(value);
      stringsGiven = true;
    } else if (up.starts_with("/F:")) {
      a.listFiles.emplace_back(value);
    } else if (up == "/OFF" || up == "/OFFLINE") {
      // Offline files are a Windows storage notion; every file is searched.
    } else {
      for (char c : std::string_view(up).substr(1)) {
        switch (c) {
          case 'B': a.begins = true; break;
          case 'E': a.ends = true; break;
          case 'I': a.ignoreCase = true; break;
          case 'L': a.literal = true; break;
          case 'N': a.numbers = true; break;
          case 'R': regexpSeen = true; break;
          case 'V': a.invert = true; break;
          case 'X': a.exact = true; break;
          default: return false;
        }
      }
    }
  }
  a.literal = a.literal || literalByC;
  return true;
}

// The non-empty lines of the file named in a FINDSTR switch; false when it
// cannot be read (the message has been written).
bool readListFile(Shell& sh, const std::string& name, std::vector<std::string>& into) {
  auto path = sh.hostPath(name);
  auto info = path ? sh.host.files->stat(*path) : harbex::Result<harbex::FileInfo>(path.error());
  auto file = info && !info->isDir ? sh.host.files->openFile(*path, harbex::kOpenRead, 0)
                                   : harbex::Result<std::shared_ptr<harbex::File>>(
                                         harbex::makeError("not a file"));
  if (!file) {
    commandLineError(sh, "FINDSTR: Cannot open " + name);
    return false;
  }
  TextInput in;
  in.reader = file->get();
  LineOutput out(sh);
  // A list longer than any line the shell reads (a device of endless
  // bytes) is refused before it fills memory.
  size_t total = 0;
  bool fits = true;
  forEachRun(sh, in, out, [&](std::string_view run) {
    total += run.size();
    if (total > kMaxInputLine) return fits = false;
    for (size_t pos = 0; pos < run.size();) {
      size_t end = run.find('\n', pos);
      if (end > pos) into.emplace_back(run.substr(pos, end - pos));
      pos = end + 1;
    }
    return true;
  });
  (void)(*file)->close();
  if (!fits) sh.notEnoughMemory();
  return fits;
}

// Whether a search string in expression syntax stands only for itself.
bool plainText(std::string_view s) { return s.find_first_of(".*^$[\\") == std::string_view::npos; }

FindstrExpr expressionOf(const FindstrArgs& a, const std::string& s) {
  FindstrExpr e = a.literal ? findstrLiteral(s) : findstrRegexp(s);
  if (a.exact) {
    e.pattern = "^(?:" + e.pattern + ")$";
  } else if (a.begins) {
    e.pattern = "^(?:" + e.pattern + ")";
  } else if (a.ends) {
    e.pattern = "(?:" + e.pattern + ")$";
  }
  if (a.ignoreCase) e.pattern = "(?i)" + e.pattern;
  return e;
}

// One search string with no case rule and no anchor is a plain substring
// scan; anything else is one regular expression for all the strings.
std::unique_ptr<LineMatcher> findstrMatcher(const FindstrArgs& a) {
  if (a.strings.size() == 1 && !a.ignoreCase && !a.begins && !a.ends && !a.exact &&
      (a.literal || plainText(a.strings[0]))) {
    return substringMatcher(a.strings[0], false);
  }
  std::vector<FindstrExpr> exprs;
  for (const auto& s : a.strings) {
    exprs.push_back(expressionOf(a, s));
    if (!compileError(exprs.back()).empty()) return nullptr;
  }
  return regexpMatcher(exprs);
}

}  // namespace

void biFind(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "FIND"));
  if (a.operands().empty()) {
    commandLineError(sh, "FIND: Parameter format not correct");
    return;
  }
  const bool invert = a.has("V"), count = a.has("C"), numbers = a.has("N");
  auto matcher = substringMatcher(a.operands()[0], a.has("I"));
  std::vector<std::string> names(a.operands().begin() + 1, a.operands().end());
  LineOutput out(sh);
  bool found = false;
  forEachInput(sh, names, [&](const TextInput& in) {
    if (in.missing) {
      out.flush();
      sh.errorln("File not found - " + upper(in.name));
      return !out.failed();
    }
    std::string header = in.name.empty() ? std::string() : "---------- " + upper(in.name);
    if (!count && !in.name.empty()) {
      out.add("\r\n");
      out.line(header);
    }
    uint64_t selected = 0, number = 0;
    bool more = forEachRun(sh, in, out, [&](std::string_view run) {
      return selectLines(run, *matcher, invert, numbers && !count, number,
                         [&](std::string_view line, uint64_t n) {
                           ++selected;
                           if (count) return true;
                           if (numbers) {
                             out.add("[");
                             out.add(decimal(n));
                             out.add("]");
                           }
                           out.line(line);
                           return !out.failed();
                         });
    });
    if (!more) return false;
    if (count) {
      out.add(in.name.empty() ? "" : "\r\n");
      out.line(in.name.empty() ? decimal(selected) : header + ": " + decimal(selected));
    }
    found = found || selected > 0;
    return !out.failed();
  });
  out.flush();
  searchResult(sh, out, found);
}

void biFindstr(Shell& sh, std::string_view args) {
  FindstrArgs a;
  if (!parseFindstr(args, a, switchRules(sh, "FINDSTR"))) {
    commandLineError(sh, "FINDSTR: Bad command line");
    return;
  }
  for (const auto& name : a.stringFiles) {
    if (!readListFile(sh, name, a.strings)) return;
  }
  for (const auto& name : a.listFiles) {
    if (!readListFile(sh, name, a.operands)) return;
  }
  if (a.strings.empty()) {
    commandLineError(sh, "FINDSTR: Bad command line");
    return;
  }
  auto matcher = findstrMatcher(a);
  if (!matcher) {
    commandLineError(sh, "FINDSTR: Bad command line");
    return;
  }
  const bool showNames = a.operands.size() > 1 ||
                         (a.operands.size() == 1 &&
                          hasWildcard(a.operands[0]));
  LineOutput out(sh);
  bool found = false;
  forEachInput(sh, a.operands, [&](const TextInput& in) {
    if (in.missing) {
      out.flush();
      sh.errorln("FINDSTR: Cannot open " + in.name);
      return !out.failed();
    }
    std::string prefix = showNames ? in.name + ":" : std::string();
    uint64_t number = 0;
    return forEachRun(sh, in, out, [&](std::string_view run) {
      return selectLines(run, *matcher, a.invert, a.numbers, number,
                         [&](std::string_view line, uint64_t n) {
                           found = true;
                           out.add(prefix);
                           if (a.numbers) {
                             out.add(decimal(n));
                             out.add(":");
                           }
                           out.line(line);
                           return !out.failed();
                         });
    });
  });
  out.flush();
  searchResult(sh, out, found);
}

}  // namespace qorsh
