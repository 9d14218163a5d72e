// The command table: one row per command name, giving its handler, its HELP
// usage line and description, and whether the command-word splitter treats
// the name as an internal command. The handler map, the internal-name test
// and HELP are all read from these rows, so adding a command is adding (or
// completing) one row in builtins.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qorsh {

class Shell;

// A handler gets the shell and everything after the command word, leading
// blank included.
using Builtin = void (*)(Shell&, std::string_view args);

enum CommandFlag : unsigned {
  // After this name a full stop, colon or backslash ends the command word
  // ("cd..", "echo.", "cd\windows").
  kInternalName = 1,
  // The parser turns the command into a node of its own (FOR, IF); it has no
  // handler but HELP lists it.
  kParseForm = 2,
  // One-letter switches may share a piece of a switch word: FINDSTR's /IN
  // is /I /N, XCOPY's /se is /S /E.
  kGluedSwitches = 4,
};

// One switch of a command, as HELP, completion and the reading of a word
// that begins with "/" know it.
struct SwitchSpec {
  std::string_view name;     // upper case, without the "/": "S", "A", "EXCLUDE", "-Y"
  std::string_view summary;  // a few words, for a menu of completions: "bare names"
  bool takesValue = false;   // a value may follow, after ":" or glued ("/A:D", "/AD")
};
// (A value given as the next word, as for WHERE /R and FOR /R, is no
// takesValue: the switch itself stands alone.)

struct Command {
  std::string_view name;  // upper case
  Builtin handler;        // null: no such command here (yet), or a parse form
  unsigned flags;
  std::string_view synopsis;
  std::string_view summary;  // without its final full stop
  // Its switches; empty where none are listed.
  std::span<const SwitchSpec> switches = {};

  // Whether the command exists: HELP lists it and "name /?" describes it.
  bool exists() const { return handler != nullptr || (flags & kParseForm) != 0; }
};

// Every row, in name order.
std::span<const Command> commandTable();
// The row of an upper-case name, or null.
const Command* findCommand(std::string_view upperName);

// Upper-case name to handler, for the rows that have one.
// Names are always hashed: the standard string hash makes a small table
// compare the name with every entry instead.
struct BuiltinNameHash {
  size_t operator()(const std::string& s) const { return std::hash<std::string_view>{}(s); }
};
using BuiltinMap = std::unordered_map<std::string, Builtin, BuiltinNameHash>;
const BuiltinMap& builtinTable();
// Exact lookup of an upper-cased command word; null when not built in.
Builtin findBuiltin(const std::string& upperName);
// Whether the command-word splitter ends a word after this name at ".", ":"
// or "\".
bool isInternalName(std::string_view upperName);

// The handlers, by the file that holds them.
// batch_builtins.cpp
void biCall(Shell& sh, std::string_view args);
void biGoto(Shell& sh, std::string_view args);
void biShift(Shell& sh, std::string_view args);
void biExit(Shell& sh, std::string_view args);
void biSetlocal(Shell& sh, std::string_view args);
void biEndlocal(Shell& sh, std::string_view args);
void biEcho(Shell& sh, std::string_view args);
void biType(Shell& sh, std::string_view args);
void biCmd(Shell& sh, std::string_view args);
void biVer(Shell& sh, std::string_view args);
void biRem(Shell& sh, std::string_view args);
void biPause(Shell& sh, std::string_view args);
// COLOR, BREAK, VERIFY and TITLE: accepted, and nothing to do.
void biAccepted(Shell& sh, std::string_view args);
// set.cpp
void biSet(Shell& sh, std::string_view args);
// find.cpp
void biFind(Shell& sh, std::string_view args);
void biFindstr(Shell& sh, std::string_view args);
// sortmore.cpp
void biSort(Shell& sh, std::string_view args);
void biMore(Shell& sh, std::string_view args);
// tools.cpp
void biWhere(Shell& sh, std::string_view args);
void biCls(Shell& sh, std::string_view args);
void biPrompt(Shell& sh, std::string_view args);
void biPath(Shell& sh, std::string_view args);
void biDate(Shell& sh, std::string_view args);
void biTime(Shell& sh, std::string_view args);
void biVol(Shell& sh, std::string_view args);
void biChcp(Shell& sh, std::string_view args);
// start.cpp
void biStart(Shell& sh, std::string_view args);
// help.cpp
void biHelp(Shell& sh, std::string_view args);
// dir.cpp
void biDir(Shell& sh, std::string_view args);
// copy.cpp
void biCopy(Shell& sh, std::string_view args);
void biMove(Shell& sh, std::string_view args);
void biDel(Shell& sh, std::string_view args);
void biRen(Shell& sh, std::string_view args);
// dirs.cpp
void biCd(Shell& sh, std::string_view args);
void biMd(Shell& sh, std::string_view args);
void biRd(Shell& sh, std::string_view args);
void biPushd(Shell& sh, std::string_view args);
void biPopd(Shell& sh, std::string_view args);
void biTree(Shell& sh, std::string_view args);
// A command of a drive letter and a colon alone ("D:"): that drive becomes
// the current one, at its own current directory.
void changeDrive(Shell& sh, char letter);
// xcopy.cpp
void biXcopy(Shell& sh, std::string_view args);
// edit.cpp
void biEdit(Shell& sh, std::string_view args);
// vi.cpp
void biVi(Shell& sh, std::string_view args);
void biView(Shell& sh, std::string_view args);

}  // namespace qorsh
