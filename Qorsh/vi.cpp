/*
 * Turns a VI or VIEW command line into an editor session and its outcome into ERRORLEVEL. The
 * words are parsed first, then file access is built from a snapshot of the drives and directories,
 * and the screen is opened after that, so a bad switch or a bare listing of recovery copies needs
 * no terminal. Colouring, prompt history and the checker are attached before the first file is
 * loaded. The editor colours by character while the shell's painter works on UTF-8 bytes, so the
 * colourer maps between the two.
 */
#include "Qorsh/vi.h"

#include <algorithm>
#include <map>
#include <optional>

#include "Brask/editor.h"
#include "Brask/hostfiles.h"
#include "Harbex/paths.h"
#include "Harbex/recovery.h"
#include "Harbex/unicode.h"
#include "Qorsh/args.h"
#include "Qorsh/builtins.h"
#include "Qorsh/check.h"
#include "Qorsh/histfile.h"
#include "Qorsh/linecolor.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/userdirs.h"
#include "Qorsh/vishell.h"

namespace qorsh {

namespace {

// A lone "-" is a file name here, but a lone "/" counts as a switch.
bool isSwitch(std::string_view w) { return (w.size() > 1 && w[0] == '-') || (!w.empty() && w[0] == '/'); }

brask::HostFiles::Setup filesSetup(const Shell& sh) {
  brask::HostFiles::Setup setup;
  // Names are resolved against the directory VI started in, whatever the
  // editor's shell commands do later.
  std::map<char, std::string> driveDirs;
  for (const auto& [letter, dir] : sh.drives.map()) driveDirs[letter] = sh.driveDir(letter);
  setup.hostPath = [drives = sh.drives, cwd = sh.cwd, driveDirs](const std::string& name) {
    return hostPathOnDrives(drives, name, cwd, [&driveDirs](char letter) {
      auto it = driveDirs.find(letter);
      // A drive with no recorded directory starts at its root, so 'D' gives "D:\".
      return it == driveDirs.end() ? std::string{letter, ':', '\\'} : it->second;
    });
  };
  setup.shownPath = [drives = sh.drives](const std::string& hostPath) { return drives.windowsPath(hostPath); };
  setup.recoveryDir = viRecoveryDir(sh);
  return setup;
}

// The line ends of a new file: the host's own (CR LF on Windows, LF
// elsewhere). A file that exists keeps its own.
#ifdef _WIN32
constexpr std::string_view kNewFileFormat = "dos";
#else
constexpr std::string_view kNewFileFormat = "unix";
#endif

// Loads what the arguments name into the editor.
harbex::Status load(brask::Editor& ed, const ViArgs& args) {
  ed.setNewFileFormat(kNewFileFormat);
  if (args.files.empty()) return {};
  const std::string& name = args.files.front();
  if (args.recover) return ed.recover(name);
  return ed.open(name);
}

// How a paint's SGR parameters ("1;37;41") draw on the editor's screen.
brask::ColourRun runStyle(Paint p) {
  namespace scr = harbex::screen;
  // The SGR colours 0 to 7 in the screen's PC palette order.
  static constexpr scr::Color kPalette[8] = {scr::ColorBlack, scr::ColorRed,     scr::ColorGreen, scr::ColorBrown,
                                             scr::ColorBlue,  scr::ColorMagenta, scr::ColorCyan,  scr::ColorLightGrey};
  brask::ColourRun run;
  std::string_view style = paintStyle(p);
  // For "1;37;41" the loop sets bold, then fg to kPalette[7] (light grey), then bg to kPalette[1]
  // (red). Numbers 90 to 97 add 8 to the palette colour, and a number in none of the ranges is
  // skipped.
  while (!style.empty()) {
    size_t end = style.find(';');
    std::string_view part = style.substr(0, end);
    style = end == std::string_view::npos ? std::string_view() : style.substr(end + 1);
    int n = 0;
    for (char c : part) n = n * 10 + (c - '0');
    if (n == 1) run.attr |= scr::AttrBold;
    else if (n == 4) run.attr |= scr::AttrUnderline;
    else if (n >= 30 && n <= 37) run.fg = kPalette[n - 30];
    else if (n >= 90 && n <= 97) run.fg = static_cast<scr::Color>(kPalette[n - 90] + 8);
    else if (n >= 40 && n <= 47) run.bg = kPalette[n - 40];
  }
  return run;
}

bool isBatchName(std::string_view name) {
  // Names under four characters get an empty extension, so "bat" is no batch file.
  std::string_view ext = name.size() < 4 ? std::string_view() : name.substr(name.size() - 4);
  return harbex::equalFold(ext, ".bat") || harbex::equalFold(ext, ".cmd");
}

// The lines of VI's ":" and "/" prompts, in history files of their own
// beside the prompt's (none when QORSH_HISTORY is "off").
class ViHistory : public brask::HistoryStore {
 public:
  // Both files are set up or neither is: an early return leaves them empty and enabled() false.
  // load() and append() dereference them, so the store may be given to the editor only when
  // enabled() holds.
  explicit ViHistory(Shell& sh) {
    if (!sh.host.files || historyOff(sh)) return;
    std::string dir = qorshStateDir(sh);
    if (dir.empty() || !harbex::makePrivateDir(*sh.host.files, dir)) return;
    commands_.emplace(sh.host.files, harbex::joinPath(dir, "vi_commands"), limits());
    searches_.emplace(sh.host.files, harbex::joinPath(dir, "vi_searches"), limits());
  }
  bool enabled() const { return commands_.has_value(); }
  harbex::Result<std::vector<std::string>> load(char kind) override { return file(kind).load(); }
  harbex::Status append(char kind, std::string_view line) override { return file(kind).append(line); }

 private:
  static HistoryLimits limits() {
    HistoryLimits l;
    l.keep = brask::PromptHistory::kMaxLines;
    l.trimAt = l.keep + 100;
    return l;
  }
  HistoryFile& file(char kind) { return kind == ':' ? *commands_ : *searches_; }
  std::optional<HistoryFile> commands_, searches_;
};

}  // namespace

brask::Colourer viColourer(const Shell& sh) {
  auto paint = shellPainter(sh);
  return [paint = std::move(paint)](const std::string& name, std::u32string_view line) {
    std::vector<brask::ColourRun> runs;
    if (!isBatchName(name)) return runs;
    std::string bytes(line.size(), ' ');
    std::vector<std::int64_t> charAt;  // the character each byte belongs to, when not the byte's own
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] < 0x80 && charAt.empty()) {
        bytes[i] = static_cast<char>(line[i]);
        continue;
      }
      // The first character outside ASCII cuts off the unused blanks and records the bytes so far
      // as their own characters. In "aé" the é at 1 leaves one byte mapped to 0, then adds two
      // bytes mapped to 1. From here on charAt is not empty, so later ASCII characters take this
      // path too.
      if (charAt.empty()) {
        bytes.resize(i);
        for (size_t k = 0; k < i; ++k) charAt.push_back(static_cast<std::int64_t>(k));
      }
      size_t before = bytes.size();
      harbex::appendRune(bytes, static_cast<int32_t>(line[i]));
      charAt.insert(charAt.end(), bytes.size() - before, static_cast<std::int64_t>(i));
    }
    auto at = [&charAt](size_t b) { return charAt.empty() ? static_cast<std::int64_t>(b) : charAt[b]; };
    // A character takes the paint of its first byte: the painter's pieces
    // may part inside the bytes of one (an invalid one among them).
    std::vector<Paint> paints = paint(bytes);
    std::vector<Paint> ofChar(line.size(), Paint::None);
    for (size_t b = 0; b < std::min(paints.size(), bytes.size()); ++b) {
      if (b == 0 || at(b) != at(b - 1)) ofChar[static_cast<size_t>(at(b))] = paints[b];
    }
    // Neighbours with the same paint are merged into one run and unpainted stretches give none, so
    // the runs come out in ascending order without overlap.
    for (size_t c = 0; c < ofChar.size();) {
      size_t e = c + 1;
      while (e < ofChar.size() && ofChar[e] == ofChar[c]) ++e;
      if (ofChar[c] != Paint::None) {
        brask::ColourRun run = runStyle(ofChar[c]);
        run.start = static_cast<std::int64_t>(c);
        run.length = static_cast<std::int64_t>(e - c);
        runs.push_back(run);
      }
      c = e;
    }
    return runs;
  };
}

ViArgs parseViArgs(std::string_view text, bool view) { return parseViArgs(text, view, SwitchRules{}); }

ViArgs parseViArgs(std::string_view text, bool view, const SwitchRules& rules) {
  ViArgs a;
  a.readOnly = view;
  std::vector<std::string> words = unquoteArgs(splitAtBlanks(text));
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Case matters after a dash but not after a slash: "-R" is read-only and "-r" is recovery,
    // while "/R" and "/r" are both read-only. These tests must come before isSwitch, which would
    // refuse the same words.
    if (w == "-R" || w == "/R" || w == "/r") {
      a.readOnly = true;
    } else if (w == "-r") {
      a.recover = true;
    } else if (w == "-c" && i + 1 < words.size()) {
      // The next word is consumed whatever it looks like. A "-c" at the end of the line has none,
      // fails the condition above and ends up as an invalid switch.
      a.commands.push_back(words[++i]);
    } else if (!w.empty() && w[0] == '+') {
      // A bare "+" becomes "$", the last line; "+25" becomes "25".
      a.commands.push_back(w.size() == 1 ? "$" : w.substr(1));
    } else if (isSwitch(w) && !rules.isPath(w)) {
      // Parsing stops at the first bad word, so files and commands after it are missing from the
      // result.
      a.invalid = w;
      return a;
    } else {
      a.files.push_back(w);
    }
  }
  return a;
}

std::string viRecoveryDir(const Shell& sh) {
  // Under the program's state directory; without one there is nowhere
  // private.
  std::string base = qorshStateDir(sh);
  return base.empty() ? "" : base + "/recovery";
}

void viCommand(Shell& sh, std::string_view name, std::string_view text) {
  const std::string cmd(name);
  auto fail = [&](std::string_view message) {
    sh.errorln(cmd + ": " + std::string(message));
    sh.errorlevel = 1;
  };
  ViArgs args = parseViArgs(text, cmd == "VIEW", switchRules(sh, cmd));
  if (args.invalid) return fail("Invalid switch - " + *args.invalid);
  brask::HostFiles files(*sh.host.files, filesSetup(sh));
  // A "-r" without a file lists the copies and succeeds even where no terminal can be opened.
  if (args.recover && args.files.empty()) {
    for (const std::string& f : files.recoveryFiles()) sh.out(f + "\r\n");
    sh.errorlevel = 0;
    return;
  }
  if (!sh.terminals.hasScreen()) return fail("no terminal to edit on here");
  auto term = sh.terminals.openScreen();
  if (!term) return fail(term.error().message);
  // The editor is given pointers to files and shell, so they are declared before it and destroyed
  // after it.
  ViShell shell(sh);
  brask::Editor ed(term->get(), &files, &shell);
  // ":check": the batch-file checker over the buffer's text.
  ed.setChecker(checkForEditor<brask::CheckFinding>);
  if (wantsColour(sh)) ed.setColourer(viColourer(sh));
  ViHistory history(sh);
  if (history.enabled()) ed.setHistoryStore(&history);
  // On failure the terminal is closed before the message is written, so the text does not land on
  // the editor's screen.
  if (harbex::Status loaded = load(ed, args); !loaded) {
    (void)(*term)->close();
    return fail(loaded.error().message);
  }
  if (args.readOnly) (void)ed.exCommand("set readonly");
  if (args.files.size() > 1) {
    ed.setArgs(args.files);
    ed.showMessage(std::to_string(args.files.size()) + " files to edit");
  }
  // The first command that fails ends the list, but the editor still runs.
  for (const std::string& c : args.commands)
    if (!ed.exCommand(c)) break;
  harbex::Status ran = ed.run();
  (void)(*term)->close();
  sh.errorlevel = 0;
  // The end of input counts as a normal finish and leaves ERRORLEVEL at 0; another error goes
  // through fail, which sets it to 1.
  if (!ran && !ran.error().is(harbex::ErrKind::Eof)) {
    fail(ran.error().message);
    if (ed.modified()) sh.errorln(cmd + ": the changes not written are kept: " + cmd + " -r recovers them");
  }
}

void biVi(Shell& sh, std::string_view args) { viCommand(sh, "VI", args); }
void biView(Shell& sh, std::string_view args) { viCommand(sh, "VIEW", args); }

}  // namespace qorsh
