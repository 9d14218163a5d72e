/*
 * Keeps one constant row per command name and answers lookups from those rows. findCommand()
 * searches them by halves, which works only while they are sorted; a compile-time check holds them
 * to that. The first call of builtinTable() copies the rows that have a handler into a hash map,
 * and findBuiltin() reads that map, so a name can have a row and still yield no handler.
 * isInternalName() goes to the rows instead.
 */
#include "Qorsh/builtins.h"

#include <algorithm>
#include <iterator>

namespace qorsh {

namespace {

// An unsigned value, so a row can join it to another flag with | and store the result in
// Command::flags: FOR gets 1 | 2 = 3.
constexpr unsigned kInternal = kInternalName;

// Must stand before kCommands, whose DIR row keeps a span of this array rather than a copy. The
// last field says whether a value may follow: /AD and /O:N carry one, /B and /S do not.
constexpr SwitchSpec kDirSwitches[] = {
    {"A", "attributes", true},
    {"B", "bare names", false},
    {"O", "order", true},
    {"S", "subfolders too", false},
};

// Held by span in the XCOPY row. E is also the first letter of EXCLUDE, and Y and -Y are rows of
// their own, so a first letter does not pick out one row. The compile-time order check covers the
// command rows, not this list.
constexpr SwitchSpec kXcopySwitches[] = {
    {"A", "archive files, attribute kept", false},
    {"B", "links as links", false},
    {"C", "go on after errors", false},
    {"D", "newer files, or changed on or after a date", true},
    {"E", "empty folders too", false},
    {"EXCLUDE", "skip names listed in files", true},
    {"F", "full source and target names", false},
    {"G", "unencrypted targets", false},
    {"H", "hidden and system files too", false},
    {"I", "target is a folder", false},
    {"J", "unbuffered copy", false},
    {"K", "attributes kept", false},
    {"L", "list only, copy nothing", false},
    {"M", "archive files, attribute cleared", false},
    {"N", "short names", false},
    {"O", "owner and access lists", false},
    {"P", "ask before each file", false},
    {"Q", "no names shown", false},
    {"R", "overwrite read-only files", false},
    {"S", "folders, not empty ones", false},
    {"T", "folder tree only", false},
    {"U", "only files the target has", false},
    {"V", "verify each copy", false},
    {"W", "wait for a key first", false},
    {"X", "audit settings", false},
    {"Y", "overwrite without asking", false},
    {"-Y", "ask before overwriting", false},
    {"Z", "restartable copy", false},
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
     "Shows or changes the current folder"},
    {"CHCP", biChcp, 0, "CHCP [nnn]", "Shows the code page, which is always UTF-8 (65001)"},
    {"CHDIR", biCd, kInternal, "CHDIR [/D] [drive:][path]",
     "Shows or changes the current folder"},
    {"CLS", biCls, kInternal, "CLS", "Clears the screen"},
    {"CMD", biCmd, 0, "CMD [/C | /K] [/Q] [/V:ON] string", "Starts another Qorsh"},
    {"COLOR", biAccepted, kInternal, "COLOR [attr]", "Accepted for old batch files; does nothing"},
    {"COPY", biCopy, kInternal, "COPY [/Y] source [+ source [+ ...]] [destination]",
     "Copies files"},
    {"DATE", biDate, kInternal, "DATE [/T]", "Shows the date"},
    {"DEL", biDel, kInternal, "DEL [/Q] names", "Deletes files"},
    {"DIR", biDir, kInternal,
     "DIR [drive:][path][filename] [/A[[:]D|-D]] [/B] [/O[[:]N|S|D|G|-N|-S|-D]] [/S]",
     "Lists a folder's files and folders", kDirSwitches},
    {"DPATH", nullptr, kInternal, "", ""},
    {"ECHO", biEcho, kInternal, "ECHO [ON | OFF] | ECHO [message]",
     "Shows a message, or turns echoing on or off"},
    {"EDIT", biEdit, 0, "EDIT [/B] [/NOHI] [filename]", "Edits a file in Velmo"},
    {"ENDLOCAL", biEndlocal, kInternal, "ENDLOCAL", "Ends the environment changes of SETLOCAL"},
    {"ERASE", biDel, kInternal, "ERASE [/Q] names", "Deletes files"},
    {"EXIT", biExit, kInternal, "EXIT [/B] [exitCode]", "Leaves Qorsh or a batch file"},
    {"FIND", biFind, 0,
     "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]",
     "Finds a string in files"},
    {"FINDSTR", biFindstr, 0,
     "FINDSTR [/B] [/E] [/L] [/R] [/I] [/X] [/V] [/N] [/C:string] strings "
     "[[drive:][path]filename[ ...]]",
     "Finds strings or patterns in files"},
    {"FOR", nullptr, kInternal | kParseForm,
     "FOR [/D | /R [path] | /L | /F [\"options\"]] %variable IN (set) DO command",
     "Runs a command for each file, number or line"},
    {"FTYPE", nullptr, kInternal, "", ""},
    {"GOTO", biGoto, kInternal, "GOTO label", "Goes to a label in a batch file"},
    {"HELP", biHelp, 0, "HELP [command]", "Lists the commands, or gives one's usage"},
    {"IF", nullptr, kInternal | kParseForm,
     "IF [/I] [NOT] ERRORLEVEL number | string1==string2 | string1 EQU|NEQ|LSS|LEQ|GTR|GEQ "
     "string2 | EXIST filename | DEFINED variable command [ELSE command]",
     "Runs a command when a condition is true"},
    {"KEYS", nullptr, kInternal, "", ""},
    {"MD", biMd, kInternal, "MD [drive:]path", "Makes a folder"},
    {"MKDIR", biMd, kInternal, "MKDIR [drive:]path", "Makes a folder"},
    {"MKLINK", nullptr, kInternal, "", ""},
    {"MORE", biMore, 0, "MORE [files]", "Shows text a screen at a time"},
    {"MOVE", biMove, kInternal, "MOVE [/Y] source destination",
     "Moves files, or renames folders"},
    {"PATH", biPath, kInternal, "PATH [[drive:]path[;...]] | PATH ;",
     "Shows or sets the search path, a list of shell paths (C:\\tools) separated by \";\""},
    {"PAUSE", biPause, kInternal, "PAUSE", "Waits for a key"},
    {"POPD", biPopd, kInternal, "POPD", "Goes back to the folder PUSHD left"},
    {"PROMPT", biPrompt, kInternal, "PROMPT [text]", "Changes the prompt"},
    {"PUSHD", biPushd, kInternal, "PUSHD [path]",
     "Remembers the current folder and changes to another"},
    {"RD", biRd, kInternal, "RD [/S] [/Q] [drive:]path", "Removes a folder"},
    {"REM", biRem, kInternal, "REM [comment]", "A comment in a batch file"},
    {"REN", biRen, kInternal, "REN [drive:][path]filename1 filename2", "Renames files"},
    {"RENAME", biRen, kInternal, "RENAME [drive:][path]filename1 filename2", "Renames files"},
    {"RMDIR", biRd, kInternal, "RMDIR [/S] [/Q] [drive:]path", "Removes a folder"},
    {"SET", biSet, kInternal,
     "SET [variable=[string]] | SET /A expression | SET /P variable=[promptString]",
     "Shows, sets or removes environment variables"},
    {"SETLOCAL", biSetlocal, kInternal,
     "SETLOCAL [ENABLEDELAYEDEXPANSION | DISABLEDELAYEDEXPANSION]",
     "Starts local environment changes"},
    {"SHIFT", biShift, kInternal, "SHIFT [/n]", "Shifts a batch file's parameters"},
    {"SORT", biSort, 0, "SORT [/R] [[drive:][path]filename]", "Sorts lines"},
    {"START", biStart, kInternal, "START [\"title\"] [/B] [/WAIT] command", "Runs a command"},
    {"TIME", biTime, kInternal, "TIME [/T]", "Shows the time"},
    {"TITLE", biAccepted, kInternal, "TITLE [string]", "Sets the window's title"},
    {"TREE", biTree, 0, "TREE [drive:][path] [/F] [/A]", "Shows a folder's tree"},
    {"TYPE", biType, kInternal, "TYPE [drive:][path]filename", "Shows a file's text"},
    {"VER", biVer, kInternal, "VER", "Shows Qorsh's version"},
    {"VERIFY", biAccepted, kInternal, "VERIFY [ON | OFF]", "Accepted for old batch files; does nothing"},
    {"VI", biVi, 0, "VI [-R | /R] [+command | -c command] [filename] | VI -r [filename]",
     "Edits a file in Brask"},
    {"VIEW", biView, 0, "VIEW [+command | -c command] [filename]",
     "Reads a file in Brask, without changing it"},
    {"VOL", biVol, kInternal, "VOL", "Shows the volume label"},
    {"WHERE", biWhere, 0, "WHERE [/Q] [/R dir] pattern...", "Shows where files are"},
    {"XCOPY", biXcopy, 0,
     "XCOPY source [destination] [/A | /M] [/D[:m-d-y]] [/P] [/S [/E]] [/V] [/W] [/C] [/I] [/Q] "
     "[/F] [/L] [/G] [/H] [/R] [/T] [/U] [/K] [/N] [/O] [/X] [/Y] [/-Y] [/Z] [/B] [/J] "
     "[/EXCLUDE:file1[+file2]...]",
     "Copies files and folders", kXcopySwitches},
};

// Compares each row with the one before it, by bytes. A name that is the start of another sorts
// first, so VI stands before VIEW.
constexpr bool inNameOrder() {
  for (size_t i = 1; i < std::size(kCommands); ++i) {
    // Strictly less, so a repeated name fails here as well as one out of place.
    if (!(kCommands[i - 1].name < kCommands[i].name)) return false;
  }
  return true;
}
// Without this a misplaced row would still compile, and the binary search in findCommand() could
// miss it or its neighbours with no message.
static_assert(inNameOrder(), "command rows must stay in name order, one per name");

}  // namespace

// The span views static storage, so it stays valid for the whole run. Rows such as ASSOC are in it
// too; Command::exists() tells them apart.
std::span<const Command> commandTable() { return kCommands; }

// The compare is exact: lower-case "dir" sorts after every row and gives null.
const Command* findCommand(std::string_view name) {
  auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), name,
                             [](const Command& c, std::string_view n) { return c.name < n; });
  // lower_bound stops at the first row not less than the name, which may be another command or the
  // end. "CHD" stops at CHDIR, which is not equal, so the answer is null. The end test comes first
  // because the end cannot be dereferenced.
  return it != std::end(kCommands) && it->name == name ? &*it : nullptr;
}

// Built on the first call; the language runs the initialisation of a local static once, even when
// several threads arrive together.
const BuiltinMap& builtinTable() {
  static const BuiltinMap table = [] {
    BuiltinMap t;
    for (const Command& c : kCommands) {
      // FOR, IF and the rows with no command behind them are left out, so a hit in the map always
      // holds a handler that can be called. CD and CHDIR become two entries with the same handler.
      if (c.handler) t.emplace(std::string(c.name), c.handler);
    }
    return t;
  }();
  return table;
}

// Null also for FOR and IF, which do have rows; findCommand() tells whether a name is known at
// all.
Builtin findBuiltin(const std::string& upperName) {
  const auto& t = builtinTable();
  auto it = t.find(upperName);
  return it == t.end() ? nullptr : it->second;
}

// Asks the rows and not the handler map, because names such as ASSOC and FOR end a command word
// though they have no handler.
bool isInternalName(std::string_view name) {
  const Command* c = findCommand(name);
  // The mask keeps one bit: FOR has flags 3, and 3 & 1 is 1, so it counts; CHCP has 0 and does
  // not.
  return c && (c->flags & kInternalName);
}

}  // namespace qorsh
