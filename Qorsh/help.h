// The help tables (one usage line and one sentence per command), the HELP
// command, and the "name /?" form of every built-in.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace qorsh {

class Shell;

using HelpMap = std::unordered_map<std::string, std::string>;

// Upper-case command name to its usage line.
const HelpMap& synopsisTable();
// Upper-case command name to its description, without a final full stop.
const HelpMap& summaryTable();

// HELP [command]: the list of commands, or one command's summary and usage.
void biHelp(Shell& sh, std::string_view args);

// The argument text of "name /?": exactly "/?" once blanks are trimmed.
// The caller then runs biHelp with the upper-case name instead of the
// command (ECHO keeps "/?" for itself).
bool isHelpRequest(std::string_view args);

}  // namespace qorsh
