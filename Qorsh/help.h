// The HELP command and the "name /?" form of every built-in, both read from
// the command table.
#pragma once

#include <string_view>

namespace qorsh {

class Shell;

// HELP [command]: the list of commands, or one command's summary and usage.
void biHelp(Shell& sh, std::string_view args);

// The argument text of "name /?": exactly "/?" once blanks are trimmed.
// The caller then runs biHelp with the upper-case name instead of the
// command (ECHO keeps "/?" for itself).
bool isHelpRequest(std::string_view args);

}  // namespace qorsh
