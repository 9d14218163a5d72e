// The built-in command table: upper-case command name to handler. Filled
// once before any shell runs and only read afterwards.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace qorsh {

class Shell;

// A handler gets the shell and everything after the command word, leading
// blank included.
using Builtin = void (*)(Shell&, std::string_view args);
// Names are always hashed: the standard string hash makes a small table
// compare the name with every entry instead.
struct BuiltinNameHash {
  size_t operator()(const std::string& s) const { return std::hash<std::string_view>{}(s); }
};
using BuiltinMap = std::unordered_map<std::string, Builtin, BuiltinNameHash>;

const BuiltinMap& builtinTable();
// Exact lookup of an upper-cased command word; null when not built in.
Builtin findBuiltin(const std::string& upperName);
// The names of the internal commands (those that CMD /C and the table know
// as the shell's own).
bool isInternalName(std::string_view upperName);

// Each family of commands adds its rows.
void addBatchBuiltins(BuiltinMap& table);   // CALL GOTO SHIFT EXIT SETLOCAL ENDLOCAL ECHO TYPE CMD VER REM PAUSE ...
void addSetForBuiltins(BuiltinMap& table);  // SET FOR HELP ...

}  // namespace qorsh
