#include "Qorsh/builtins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace qorsh {

namespace {

constexpr unsigned kInternal = kInternalName;
constexpr unsigned kGlued = kGluedSwitches;

// The switches of each command, as it reads them. A summary ending in
// "(no effect)" is a switch the command accepts for old scripts and does
// nothing with.
constexpr SwitchSpec kCdSwitches[] = {{"D", "change the drive too"}};
constexpr SwitchSpec kCmdSwitches[] = {
    {"C", "run the string, then stop"},
    {"K", "run the string, then stay"},
    {"Q", "echo off"},
    {"V", "delayed expansion: /V:ON", true},
    {"D", "no AutoRun commands (no effect)"},
};
constexpr SwitchSpec kCopySwitches[] = {
    {"Y", "replace without asking"},
    {"-Y", "ask before replacing"},
    {"A", "text files (no effect)"},
    {"B", "binary files (no effect)"},
    {"V", "verify copies (no effect)"},
    {"D", "allow decrypted copies (no effect)"},
    {"N", "short names (no effect)"},
    {"L", "copy links as links (no effect)"},
    {"Z", "restartable mode (no effect)"},
};
constexpr SwitchSpec kTimeSwitches[] = {{"T", "show it only"}};
constexpr SwitchSpec kDelSwitches[] = {
    {"Q", "quiet"},
    {"A", "hidden files too; by attributes", true},
    {"P", "ask first (no effect)"},
    {"F", "read-only files too (no effect)"},
    {"S", "in subfolders too (no effect)"},
};
constexpr SwitchSpec kDirSwitches[] = {
    {"A", "attributes: D folders, -D files", true},
    {"B", "bare names"},
    {"O", "order: N S D G, - reverses", true},
    {"S", "subfolders too"},
    {"C", "thousands separators (no effect)"},
    {"D", "wide, by columns (no effect)"},
    {"L", "lower case (no effect)"},
    {"N", "long list form (no effect)"},
    {"P", "pause per screen (no effect)"},
    {"Q", "owners (no effect)"},
    {"R", "alternate streams (no effect)"},
    {"T", "time field: C A W (no effect)", true},
    {"W", "wide list (no effect)"},
    {"X", "short names (no effect)"},
    {"4", "four-digit years (no effect)"},
};
constexpr SwitchSpec kEditSwitches[] = {
    {"B", "no colours"},
    {"NOHI", "eight colours"},
    {"G", "fast screen (no effect)"},
    {"H", "most lines (no effect)"},
};
constexpr SwitchSpec kExitSwitches[] = {{"B", "leave the batch file only"}};
constexpr SwitchSpec kFindSwitches[] = {
    {"V", "lines without the string"},
    {"C", "count of lines only"},
    {"N", "line numbers"},
    {"I", "ignore case"},
    {"OFF", "offline files too (no effect)"},
    {"OFFLINE", "offline files too (no effect)"},
};
constexpr SwitchSpec kFindstrSwitches[] = {
    {"B", "match at line start"},
    {"E", "match at line end"},
    {"L", "literal strings"},
    {"R", "regular expressions"},
    {"I", "ignore case"},
    {"X", "whole lines only"},
    {"V", "lines that do not match"},
    {"N", "line numbers"},
    {"C", "one literal string: /C:text", true},
    {"G", "strings from a file: /G:file", true},
    {"F", "names from a file: /F:file", true},
    {"OFF", "offline files too (no effect)"},
    {"OFFLINE", "offline files too (no effect)"},
};
constexpr SwitchSpec kForSwitches[] = {
    {"D", "folders"},
    {"R", "files in a tree (a root may follow)"},
    {"L", "numbers: start, step, end"},
    {"F", "lines of files, text or a command"},
};
constexpr SwitchSpec kIfSwitches[] = {{"I", "ignore case"}};
constexpr SwitchSpec kMoreSwitches[] = {
    {"E", "extended features (no effect)"},
    {"C", "clear the screen first (no effect)"},
    {"P", "form feeds (no effect)"},
    {"S", "squeeze blank lines (no effect)"},
    {"T", "tab width: /Tn (no effect)", true},
};
constexpr SwitchSpec kMoveSwitches[] = {
    {"Y", "replace without asking"},
    {"-Y", "ask before replacing"},
};
constexpr SwitchSpec kRdSwitches[] = {
    {"S", "with all it holds"},
    {"Q", "quiet"},
};
constexpr SwitchSpec kSetSwitches[] = {
    {"A", "arithmetic"},
    {"P", "ask for the value"},
};
constexpr SwitchSpec kSortSwitches[] = {{"R", "reverse order"}};
constexpr SwitchSpec kStartSwitches[] = {
    {"WAIT", "wait for it to end"},
    {"D", "start folder: /D path", true},
    {"B", "no new window (no effect)"},
    {"I", "the first environment (no effect)"},
    {"MIN", "minimized (no effect)"},
    {"MAX", "maximized (no effect)"},
    {"SEPARATE", "separate memory (no effect)"},
    {"SHARED", "shared memory (no effect)"},
    {"LOW", "low priority (no effect)"},
    {"NORMAL", "normal priority (no effect)"},
    {"HIGH", "high priority (no effect)"},
    {"REALTIME", "realtime priority (no effect)"},
    {"ABOVENORMAL", "above normal priority (no effect)"},
    {"BELOWNORMAL", "below normal priority (no effect)"},
    {"NODE", "NUMA node (no effect)"},
    {"AFFINITY", "processor mask (no effect)"},
};
constexpr SwitchSpec kTreeSwitches[] = {
    {"F", "files too"},
    {"A", "ASCII lines"},
};
constexpr SwitchSpec kViSwitches[] = {{"R", "read-only"}};
constexpr SwitchSpec kWhereSwitches[] = {
    {"R", "search a folder's tree: /R dir"},
    {"Q", "quiet: only the ERRORLEVEL"},
    {"F", "quoted names (no effect)"},
    {"T", "sizes and times (no effect)"},
};
constexpr SwitchSpec kXcopySwitches[] = {
    {"A", "archive-marked files (no effect)"},
    {"M", "archive-marked, then unmark (no effect)"},
    {"D", "newer files, or since /D:m-d-y", true},
    {"P", "ask for each file"},
    {"S", "subfolders, not empty ones"},
    {"E", "subfolders, empty ones too"},
    {"V", "verify copies (no effect)"},
    {"W", "wait for a key first"},
    {"C", "go on after errors"},
    {"I", "a new target is a folder"},
    {"Q", "quiet: no names"},
    {"F", "full source and target names"},
    {"L", "list only, copy nothing"},
    {"G", "decrypted copies (no effect)"},
    {"H", "hidden and system files (no effect)"},
    {"R", "replace read-only files (no effect)"},
    {"T", "folders only, no files"},
    {"U", "only files the target has"},
    {"K", "keep attributes (no effect)"},
    {"N", "short names (no effect)"},
    {"O", "owner and ACL (no effect)"},
    {"X", "audit settings (no effect)"},
    {"Y", "replace without asking"},
    {"-Y", "ask before replacing"},
    {"Z", "restartable mode (no effect)"},
    {"B", "copy links as links (no effect)"},
    {"J", "unbuffered copies (no effect)"},
    {"EXCLUDE", "skip names listed in files", true},
    {"COMPRESS", "compress on the network (no effect)"},
};

// One row per name, in name order. A row with a null handler is a name the
// shell does not carry out (yet): it stays out of the handler map and HELP,
// but may still be an internal name of the command-word splitter.
constexpr Command kCommands[] = {
    {"ASSOC", nullptr, kInternal, "", ""},
    {"BREAK", biAccepted, kInternal, "BREAK [ON | OFF]", "Accepted for old batch files; does nothing"},
    {"CALL", biCall, kInternal,
     "CALL [drive:][path]filename [batch-parameters] | CALL :label [args]",
     "Runs a batch file, or a label, and comes back"},
    {"CD", biCd, kInternal, "CD [/D] [drive:][path] | CD [..]",
     "Shows or changes the current folder", kCdSwitches},
    {"CHCP", biChcp, 0, "CHCP [nnn]", "Shows the code page, which is always UTF-8 (65001)"},
    {"CHDIR", biCd, kInternal, "CHDIR [/D] [drive:][path]",
     "Shows or changes the current folder", kCdSwitches},
    {"CLS", biCls, kInternal, "CLS", "Clears the screen"},
    {"CMD", biCmd, 0, "CMD [/C | /K] [/Q] [/V:ON] string", "Starts another Qorsh", kCmdSwitches},
    {"COLOR", biAccepted, kInternal, "COLOR [attr]", "Accepted for old batch files; does nothing"},
    {"COPY", biCopy, kInternal, "COPY [/Y] source [+ source [+ ...]] [destination]",
     "Copies files", kCopySwitches},
    {"DATE", biDate, kInternal, "DATE [/T]", "Shows the date", kTimeSwitches},
    {"DEL", biDel, kInternal, "DEL [/Q] names", "Deletes files", kDelSwitches},
    {"DIR", biDir, kInternal,
     "DIR [drive:][path][filename] [/A[[:]D|-D]] [/B] [/O[[:]N|S|D|G|-N|-S|-D]] [/S]",
     "Lists a folder's files and folders", kDirSwitches},
    {"DPATH", nullptr, kInternal, "", ""},
    {"ECHO", biEcho, kInternal, "ECHO [ON | OFF] | ECHO [message]",
     "Shows a message, or turns echoing on or off"},
    {"EDIT", biEdit, 0, "EDIT [/B] [/NOHI] [filename]", "Edits a file in Velmo", kEditSwitches},
    {"ENDLOCAL", biEndlocal, kInternal, "ENDLOCAL", "Ends the environment changes of SETLOCAL"},
    {"ERASE", biDel, kInternal, "ERASE [/Q] names", "Deletes files", kDelSwitches},
    {"EXIT", biExit, kInternal, "EXIT [/B] [exitCode]", "Leaves Qorsh or a batch file",
     kExitSwitches},
    {"FIND", biFind, 0,
     "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]",
     "Finds a string in files", kFindSwitches},
    {"FINDSTR", biFindstr, kGlued,
     "FINDSTR [/B] [/E] [/L] [/R] [/I] [/X] [/V] [/N] [/C:string] strings "
     "[[drive:][path]filename[ ...]]",
     "Finds strings or patterns in files", kFindstrSwitches},
    {"FOR", nullptr, kInternal | kParseForm,
     "FOR [/D | /R [path] | /L | /F [\"options\"]] %variable IN (set) DO command",
     "Runs a command for each file, number or line", kForSwitches},
    {"FTYPE", nullptr, kInternal, "", ""},
    {"GOTO", biGoto, kInternal, "GOTO label", "Goes to a label in a batch file"},
    {"HELP", biHelp, 0, "HELP [command]", "Lists the commands, or gives one's usage"},
    {"IF", nullptr, kInternal | kParseForm,
     "IF [/I] [NOT] ERRORLEVEL number | string1==string2 | string1 EQU|NEQ|LSS|LEQ|GTR|GEQ "
     "string2 | EXIST filename | DEFINED variable command [ELSE command]",
     "Runs a command when a condition is true", kIfSwitches},
    {"KEYS", nullptr, kInternal, "", ""},
    {"MD", biMd, kInternal, "MD [drive:]path", "Makes a folder"},
    {"MKDIR", biMd, kInternal, "MKDIR [drive:]path", "Makes a folder"},
    {"MKLINK", nullptr, kInternal, "", ""},
    {"MORE", biMore, 0, "MORE [files]", "Shows text a screen at a time", kMoreSwitches},
    {"MOVE", biMove, kInternal, "MOVE [/Y] source destination",
     "Moves files, or renames folders", kMoveSwitches},
    {"PATH", biPath, kInternal, "PATH [[drive:]path[;...]] | PATH ;",
     "Shows or sets the search path, a list of shell paths (C:\\tools) separated by \";\""},
    {"PAUSE", biPause, kInternal, "PAUSE", "Waits for a key"},
    {"POPD", biPopd, kInternal, "POPD", "Goes back to the folder PUSHD left"},
    {"PROMPT", biPrompt, kInternal, "PROMPT [text]", "Changes the prompt"},
    {"PUSHD", biPushd, kInternal, "PUSHD [path]",
     "Remembers the current folder and changes to another"},
    {"RD", biRd, kInternal, "RD [/S] [/Q] [drive:]path", "Removes a folder", kRdSwitches},
    {"REM", biRem, kInternal, "REM [comment]", "A comment in a batch file"},
    {"REN", biRen, kInternal, "REN [drive:][path]filename1 filename2", "Renames files"},
    {"RENAME", biRen, kInternal, "RENAME [drive:][path]filename1 filename2", "Renames files"},
    {"RMDIR", biRd, kInternal, "RMDIR [/S] [/Q] [drive:]path", "Removes a folder", kRdSwitches},
    {"SET", biSet, kInternal,
     "SET [variable=[string]] | SET /A expression | SET /P variable=[promptString]",
     "Shows, sets or removes environment variables", kSetSwitches},
    {"SETLOCAL", biSetlocal, kInternal,
     "SETLOCAL [ENABLEDELAYEDEXPANSION | DISABLEDELAYEDEXPANSION]",
     "Starts local environment changes"},
    {"SHIFT", biShift, kInternal, "SHIFT [/n]", "Shifts a batch file's parameters"},
    {"SORT", biSort, 0, "SORT [/R] [[drive:][path]filename]", "Sorts lines", kSortSwitches},
    {"START", biStart, kInternal, "START [\"title\"] [/B] [/WAIT] command", "Runs a command",
     kStartSwitches},
    {"TIME", biTime, kInternal, "TIME [/T]", "Shows the time", kTimeSwitches},
    {"TITLE", biAccepted, kInternal, "TITLE [string]", "Sets the window's title"},
    {"TREE", biTree, 0, "TREE [drive:][path] [/F] [/A]", "Shows a folder's tree", kTreeSwitches},
    {"TYPE", biType, kInternal, "TYPE [drive:][path]filename", "Shows a file's text"},
    {"VER", biVer, kInternal, "VER", "Shows Qorsh's version"},
    {"VERIFY", biAccepted, kInternal, "VERIFY [ON | OFF]", "Accepted for old batch files; does nothing"},
    {"VI", biVi, 0, "VI [-R | /R] [+command | -c command] [filename] | VI -r [filename]",
     "Edits a file in Brask", kViSwitches},
    {"VIEW", biView, 0, "VIEW [+command | -c command] [filename]",
     "Reads a file in Brask, without changing it"},
    {"VOL", biVol, kInternal, "VOL", "Shows the volume label"},
    {"WHERE", biWhere, 0, "WHERE [/Q] [/R dir] pattern...", "Shows where files are",
     kWhereSwitches},
    {"XCOPY", biXcopy, kGlued,
     "XCOPY source [destination] [/A | /M] [/D[:m-d-y]] [/P] [/S [/E]] [/V] [/W] [/C] [/I] [/Q] "
     "[/F] [/L] [/G] [/H] [/R] [/T] [/U] [/K] [/N] [/O] [/X] [/Y] [/-Y] [/Z] [/B] [/J] "
     "[/EXCLUDE:file1[+file2]...]",
     "Copies files and folders", kXcopySwitches},
};

constexpr bool inNameOrder() {
  for (size_t i = 1; i < std::size(kCommands); ++i) {
    if (!(kCommands[i - 1].name < kCommands[i].name)) return false;
  }
  return true;
}
static_assert(inNameOrder(), "command rows must stay in name order, one per name");

}  // namespace

std::span<const Command> commandTable() { return kCommands; }

const Command* findCommand(std::string_view name) {
  auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), name,
                             [](const Command& c, std::string_view n) { return c.name < n; });
  return it != std::end(kCommands) && it->name == name ? &*it : nullptr;
}

const BuiltinMap& builtinTable() {
  static const BuiltinMap table = [] {
    BuiltinMap t;
    for (const Command& c : kCommands) {
      if (c.handler) t.emplace(std::string(c.name), c.handler);
    }
    return t;
  }();
  return table;
}

namespace {

// The rows by a hash of their names, open addressing: made by the compiler,
// so that a short run builds no table.
constexpr uint32_t nameHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

constexpr size_t kSlots = 256;
static_assert(kSlots >= 2 * std::size(kCommands));

constexpr std::array<uint8_t, kSlots> kSlotRows = [] {
  std::array<uint8_t, kSlots> slots{};
  for (auto& s : slots) s = 0xff;
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    size_t at = nameHash(kCommands[i].name) % kSlots;
    while (slots[at] != 0xff) at = (at + 1) % kSlots;
    slots[at] = static_cast<uint8_t>(i);
  }
  return slots;
}();

}  // namespace

Builtin findBuiltin(const std::string& upperName) {
  for (size_t at = nameHash(upperName) % kSlots; kSlotRows[at] != 0xff; at = (at + 1) % kSlots) {
    const Command& c = kCommands[kSlotRows[at]];
    if (c.name == upperName) return c.handler;
  }
  return nullptr;
}

bool isInternalName(std::string_view name) {
  const Command* c = findCommand(name);
  return c && (c->flags & kInternalName);
}

}  // namespace qorsh
