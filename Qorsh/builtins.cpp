#include "Qorsh/builtins.h"

#include <algorithm>
#include <array>

namespace qorsh {

const BuiltinMap& builtinTable() {
  static const BuiltinMap table = [] {
    BuiltinMap t;
    addBatchBuiltins(t);
    addSetForBuiltins(t);
    return t;
  }();
  return table;
}

Builtin findBuiltin(const std::string& upperName) {
  const auto& t = builtinTable();
  auto it = t.find(upperName);
  return it == t.end() ? nullptr : it->second;
}

bool isInternalName(std::string_view name) {
  static constexpr std::array<std::string_view, 45> kNames = {
      "ASSOC", "BREAK",  "CALL",  "CD",     "CHDIR",  "CLS",      "COLOR",    "COPY",
      "DATE",  "DEL",    "DIR",   "DPATH",  "ECHO",   "ENDLOCAL", "ERASE",    "EXIT",
      "FOR",   "FTYPE",  "GOTO",  "IF",     "KEYS",   "MD",       "MKDIR",    "MKLINK",
      "MOVE",  "PATH",   "PAUSE", "POPD",   "PROMPT", "PUSHD",    "REM",      "REN",
      "RENAME", "RD",    "RMDIR", "SET",    "SETLOCAL", "SHIFT",  "START",    "TIME",
      "TITLE", "TYPE",   "VER",   "VERIFY", "VOL"};
  if (name.empty()) return false;
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

}  // namespace qorsh
