// The EDIT command's part in the shell (its handler, biEdit, is declared
// with the others in builtins.h).
#pragma once

#include <string>

namespace qorsh {

class Shell;

// The host path of Velmo's settings file for this shell: under
// XDG_CONFIG_HOME when that is set, else under the home directory's .config,
// the home directory being USERPROFILE (a path in the shell's form) when
// that is set and HOME otherwise. Empty: no settings file.
std::string editSettingsFile(const Shell& sh);

}  // namespace qorsh
