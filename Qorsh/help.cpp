#include "Qorsh/help.h"

#include <set>

#include "Qorsh/builtins.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

struct HelpRow {
  const char* name;
  const char* synopsis;
  const char* summary;
};

constexpr HelpRow kRows[] = {
    {"BREAK", "BREAK [ON | OFF]",
     "Accepted for old batch files; does nothing"},
    {"CALL", "CALL [drive:][path]filename [batch-parameters] | CALL :label [args]",
     "Runs a batch file, or a label, and comes back"},
    {"CD", "CD [/D] [drive:][path] | CD [..]",
     "Shows or changes the current folder"},
    {"CHDIR", "CHDIR [/D] [drive:][path]",
     "Shows or changes the current folder"},
    {"CLS", "CLS",
     "Clears the screen"},
    {"CMD", "CMD [/C | /K] [/Q] [/V:ON] string",
     "Starts another Qorsh"},
    {"COLOR", "COLOR [attr]",
     "Accepted for old batch files; does nothing"},
    {"COPY", "COPY [/Y] source [+ source [+ ...]] [destination]",
     "Copies files"},
    {"DATE", "DATE [/T]",
     "Shows the date"},
    {"DEL", "DEL [/Q] names",
     "Deletes files"},
    {"DIR", "DIR [drive:][path][filename] [/A[[:]D|-D]] [/B] [/O[[:]N|S|D|G|-N|-S|-D]] [/S]",
     "Lists a folder's files and folders"},
    {"ECHO", "ECHO [ON | OFF] | ECHO [message]",
     "Shows a message, or turns echoing on or off"},
    {"EDIT", "EDIT [/B] [/NOHI] [filename]",
     "Edits a file in Velmo"},
    {"ENDLOCAL", "ENDLOCAL",
     "Ends the environment changes of SETLOCAL"},
    {"ERASE", "ERASE [/Q] names",
     "Deletes files"},
    {"EXIT", "EXIT [/B] [exitCode]",
     "Leaves Qorsh or a batch file"},
    {"FIND", "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]",
     "Finds a string in files"},
    {"FINDSTR", "FINDSTR [/B] [/E] [/L] [/R] [/I] [/X] [/V] [/N] [/C:string] strings [[drive:][path]filename[ ...]]",
     "Finds strings or patterns in files"},
    {"FOR", "FOR [/D | /R [path] | /L | /F [\"options\"]] %variable IN (set) DO command",
     "Runs a command for each file, number or line"},
    {"GOTO", "GOTO label",
     "Goes to a label in a batch file"},
    {"HELP", "HELP [command]",
     "Lists the commands, or gives one's usage"},
    {"IF", "IF [/I] [NOT] ERRORLEVEL number | string1==string2 | string1 EQU|NEQ|LSS|LEQ|GTR|GEQ string2 | EXIST filename | DEFINED variable command [ELSE command]",
     "Runs a command when a condition is true"},
    {"MD", "MD [drive:]path",
     "Makes a folder"},
    {"MKDIR", "MKDIR [drive:]path",
     "Makes a folder"},
    {"MORE", "MORE [files]",
     "Shows text a screen at a time"},
    {"MOVE", "MOVE [/Y] source destination",
     "Moves files, or renames folders"},
    {"PATH", "PATH [[drive:]path[;...]] | PATH ;",
     "Shows or sets the search path"},
    {"PAUSE", "PAUSE",
     "Waits for a key"},
    {"POPD", "POPD",
     "Goes back to the folder PUSHD left"},
    {"PROMPT", "PROMPT [text]",
     "Changes the prompt"},
    {"PUSHD", "PUSHD [path]",
     "Remembers the current folder and changes to another"},
    {"RD", "RD [/S] [/Q] [drive:]path",
     "Removes a folder"},
    {"REM", "REM [comment]",
     "A comment in a batch file"},
    {"REN", "REN [drive:][path]filename1 filename2",
     "Renames files"},
    {"RENAME", "RENAME [drive:][path]filename1 filename2",
     "Renames files"},
    {"RMDIR", "RMDIR [/S] [/Q] [drive:]path",
     "Removes a folder"},
    {"SET", "SET [variable=[string]] | SET /A expression | SET /P variable=[promptString]",
     "Shows, sets or removes environment variables"},
    {"SETLOCAL", "SETLOCAL [ENABLEDELAYEDEXPANSION | DISABLEDELAYEDEXPANSION]",
     "Starts local environment changes"},
    {"SHIFT", "SHIFT [/n]",
     "Shifts a batch file's parameters"},
    {"SORT", "SORT [/R] [[drive:][path]filename]",
     "Sorts lines"},
    {"START", "START [\"title\"] [/B] [/WAIT] command",
     "Runs a command"},
    {"TIME", "TIME [/T]",
     "Shows the time"},
    {"TITLE", "TITLE [string]",
     "Sets the window's title"},
    {"TREE", "TREE [drive:][path] [/F] [/A]",
     "Shows a folder's tree"},
    {"TYPE", "TYPE [drive:][path]filename",
     "Shows a file's text"},
    {"VER", "VER",
     "Shows Qorsh's version"},
    {"VERIFY", "VERIFY [ON | OFF]",
     "Accepted for old batch files; does nothing"},
    {"VI", "VI [-R | /R] [+command | -c command] [filename] | VI -r [filename]",
     "Edits a file in Brask"},
    {"VIEW", "VIEW [+command | -c command] [filename]",
     "Reads a file in Brask, without changing it"},
    {"VOL", "VOL",
     "Shows the volume label"},
    {"WHERE", "WHERE pattern...",
     "Shows where files are"},
    {"XCOPY", "XCOPY source [destination] [/A | /M] [/D[:m-d-y]] [/P] [/S [/E]] [/V] [/W] [/C] [/I] [/Q] [/F] [/L] [/G] [/H] [/R] [/T] [/U] [/K] [/N] [/O] [/X] [/Y] [/-Y] [/Z] [/B] [/J] [/EXCLUDE:file1[+file2]...]",
     "Copies files and folders"},
};

}  // namespace

const HelpMap& synopsisTable() {
  static const HelpMap table = [] {
    HelpMap t;
    for (const auto& r : kRows) t[r.name] = r.synopsis;
    return t;
  }();
  return table;
}

const HelpMap& summaryTable() {
  static const HelpMap table = [] {
    HelpMap t;
    for (const auto& r : kRows) t[r.name] = r.summary;
    return t;
  }();
  return table;
}

bool isHelpRequest(std::string_view args) { return trimBlanks(args) == "/?"; }

namespace {

void listCommands(Shell& sh) {
  std::set<std::string> names;
  for (const auto& [name, fn] : builtinTable()) names.insert(name);
  for (const auto& [name, line] : synopsisTable()) names.insert(name);
  std::string out = "For more information on a specific command, type HELP command-name\r\n";
  const HelpMap& summaries = summaryTable();
  for (const auto& name : names) {
    auto it = summaries.find(name);
    std::string summary = it == summaries.end() ? "" : it->second;
    std::string line = name;
    if (line.size() < 15) line.resize(15, ' ');
    out += line + summary + ".\r\n";
  }
  sh.out(out);
}

}  // namespace

void biHelp(Shell& sh, std::string_view args) {
  std::string key = upper(trimBlanks(args));
  if (key.empty()) {
    listCommands(sh);
    return;
  }
  const HelpMap& synopses = synopsisTable();
  auto it = synopses.find(key);
  if (it == synopses.end()) {
    sh.out("This command is not supported by the help utility.  Try \"" + lower(key) +
           " /?\".\r\n");
    sh.errorlevel = 1;
    return;
  }
  auto sum = summaryTable().find(key);
  std::string summary = sum == summaryTable().end() ? "" : sum->second;
  sh.out(summary + ".\n\n" + it->second + "\r\n");
}

}  // namespace qorsh
