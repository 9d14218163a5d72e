/*
 * Decides from the words after the program name what the process is to do, and shapes the string
 * that /C or /K is to run. scanSwitches reads the words once, left to right, and returns at the
 * first one that settles the matter; its result carries the action, the flags seen so far and
 * where the remaining words begin. The command string comes from the raw command line when the
 * caller has it, and is otherwise rebuilt from the words by joinArgs. cmdQuotes is a separate step
 * for such a string and may ask the file system about a quoted name.
 */
#include "Qorsh/startup.h"

#include "Qorsh/text.h"

namespace qorsh {

// Written by hand: scanSwitches does not read it, so a change to the switches there needs one here
// too. It leaves out several that are accepted and ignored, such as /S and /U.
const char* const kUsageText =
    "Starts a new instance of the Qorsh command prompt.\r\n"
    "\r\n"
    "QORSH [/Q] [/D] [/V:ON | /V:OFF] [[/C | /K] string]\r\n"
    "QORSH file.bat [arguments]\r\n"
    "QORSH /CHECK [--format=json | --format=sarif] file.bat...\r\n"
    "\r\n"
    "/C      Carries out the command specified by string and then stops.\r\n"
    "/K      Carries out the command specified by string, then gives the prompt.\r\n"
    "/Q      Does not show the lines read at the prompt; batch files run with echo off.\r\n"
    "/D      Accepted and ignored: there is no auto-run command to turn off.\r\n"
    "/V:ON   Turns on delayed expansion (!var!).\r\n"
    "/CHECK  Checks batch files for common mistakes without running them;\r\n"
    "        --explain rule-name tells what a rule finds.\r\n"
    "--version          Shows the version, the commit and the build time.\r\n"
    "--verbose-version  The same, with the libraries in this build.\r\n"
    "\r\n"
    "With no string, Qorsh gives the prompt: the Windows console's line\r\n"
    "editing, history (F7) and Tab completion. HELP lists the built-in commands.\r\n";

// Empty words are dropped, so an empty argument does not survive. A word that already begins with
// a quote is taken as quoted and gets no second pair.
std::string joinArgs(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (w.empty()) continue;
    if (!out.empty()) out += ' ';
    bool blank = w.find_first_of(" \t") != std::string::npos;
    if (blank && w[0] != '"') {
      out += '"' + w + '"';
    } else {
      out += w;
    }
  }
  return out;
}

// Works on the unsplit line because splitting loses the quotes and spacing of the string. The
// program name goes first, quoted or not, and the result keeps everything after the letter, its
// leading blank included.
std::optional<std::string> afterSwitch(std::string_view line) {
  size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    auto close = line.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    i = close + 1;
  }
  while (i < line.size() && !isBlank(line[i])) ++i;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // A word without "/" is where the batch file's own arguments start, so a later /c is not ours:
    // "qorsh /q run.bat /c" gives nothing.
    if (i >= line.size() || line[i] != '/') return std::nullopt;
    if (i + 1 < line.size()) {
      // Only one letter is compared, so "/cdir" yields "dir". "/CHECK" would yield "HECK", but
      // scanSwitches settles that word before it looks at raw.
      char c = asciiUpper(line[i + 1]);
      if (c == 'C' || c == 'K') return std::string(line.substr(i + 2));
    }
    while (i < line.size() && !isBlank(line[i])) ++i;
  }
}

namespace {

// u must be upper case. /V:OFF is accepted here without clearing anything, so it does not undo an
// earlier /V:ON.
bool ignoredSwitch(const std::string& u) {
  static const char* const kIgnored[] = {"/V:OFF", "/D",    "/S",     "/A",   "/U",
                                         "/E:ON",  "/E:OFF", "/F:ON", "/F:OFF"};
  for (const char* s : kIgnored)
    if (u == s) return true;
  return u.rfind("/T:", 0) == 0;
}

// Whether a word beginning with "/" is a host path to a batch file rather
// than a switch. Words that are exactly a switch stay switches.
bool isBatchPath(const std::string& w, const std::string& u, const FileExists& isFile) {
#ifdef _WIN32
  (void)w, (void)u, (void)isFile;
  return false;
#else
  // Exact switches are ruled out before isFile is asked, so a file named "/c" in the root
  // directory cannot take the place of the switch.
  if (u == "/?" || u == "/C" || u == "/K" || u == "/Q" || u == "/V:ON" || u == "/CHECK" ||
      ignoredSwitch(u)) {
    return false;
  }
  // A second "/" is enough without the file existing. With only one, the file decides: "/cx" is a
  // batch file if it exists, otherwise /C with the string "x".
  return w.find('/', 1) != std::string::npos || (isFile && isFile(w));
#endif
}

// words[i] is the /C or /K word, at least two characters long. A single word after a bare switch
// is the whole string and is returned as it is; joinArgs would put quotes around "echo hi".
std::string commandString(const std::vector<std::string>& words, size_t i,
                          const std::optional<std::string>& raw) {
  if (raw) return *raw;
  const std::string& sw = words[i];
  if (sw.size() == 2) {
    if (i + 1 == words.size()) return "";
    if (i + 2 == words.size()) return words[i + 1];
  }
  // After a bare "/c" the first element is empty and joinArgs drops it; "/cdir" followed by "x"
  // gives "dir x".
  std::vector<std::string> rest{sw.substr(2)};
  rest.insert(rest.end(), words.begin() + static_cast<long>(i) + 1, words.end());
  return joinArgs(rest);
}

}  // namespace

StartupSwitches scanSwitches(const std::vector<std::string>& words,
                             const std::optional<std::string>& raw, const FileExists& isFile) {
  StartupSwitches s;
  s.firstWord = words.size();
  using A = StartupSwitches::Action;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::string u = upper(w);
    // Comes before the switch tests, since "/code/x.bat" would otherwise be /C with the string
    // "ode/x.bat".
    if (!w.empty() && w[0] == '/' && isBatchPath(w, u, isFile)) {
      s.firstWord = i;
      return s;
    }
    // Compared as typed, not in upper case: "--VERSION" falls through to the end and is taken for
    // a batch file.
    if (w == "--version") {
      s.action = A::Version;
      return s;
    }
    if (w == "--verbose-version") {
      s.action = A::VerboseVersion;
      return s;
    }
    if (u == "/?" || w == "--help" || w == "-h") {
      s.action = A::Usage;
      return s;
    }
    // The checker's word, before /C takes it for /C with the string "heck".
    if (u == "/CHECK" || w == "--check" || w == "--explain") {
      s.action = A::Check;
      // "--explain" stays among the checker's words, while /CHECK itself is skipped.
      s.firstWord = w == "--explain" ? i : i + 1;
      return s;
    }
    if (u.rfind("/C", 0) == 0 || u.rfind("/K", 0) == 0) {
      s.keep = u[1] == 'K';
      s.command = commandString(words, i, raw);
      return s;
    }
    if (u == "/Q") {
      s.quiet = true;
    } else if (u == "/V:ON") {
      s.delayed = true;
    } else if (ignoredSwitch(u)) {
      // accepted and ignored
    } else if (!w.empty() && w[0] == '/') {
      s.action = A::Invalid;
      s.invalid = w;
      return s;
    } else {
      // The first ordinary word ends the scan, so switches after it belong to the batch file.
      s.firstWord = i;
      return s;
    }
  }
  return s;
}

// A string that does not start with a quote only loses its leading blanks. With two or more quotes
// the first and the last are removed, and the inner ones stay: "a.exe" "b c" becomes a.exe" "b c.
std::string cmdQuotes(std::string_view command, const Drives& drives, std::string_view cwd,
                      harbex::Files& files) {
  std::string_view text = trimLeftBlanks(command);
  if (text.empty() || text[0] != '"') return std::string(text);
  size_t last = text.rfind('"');
  size_t quotes = 0;
  for (char c : text) quotes += c == '"';
  // Both quotes stay only when they hold a blank, none of the special characters, and the name of
  // an existing file that is not a directory. This keeps a program path with blanks in one piece.
  if (quotes == 2) {
    std::string_view inner = text.substr(1, last - 1);
    bool special = inner.find_first_of("&<>()@^|") != std::string_view::npos;
    bool blank = inner.find_first_of(" \t") != std::string_view::npos;
    if (!special && blank) {
      auto hp = drives.hostPath(inner, cwd);
      if (hp) {
        auto fi = files.stat(*hp);
        if (fi && !fi->isDir) return std::string(text);
      }
    }
  }
  std::string out(text.substr(1, last - 1));
  out += text.substr(last + 1);
  return out;
}

}  // namespace qorsh
