// Where the user's own files go: directories named by variables that the
// system sets in host form (HOME, XDG_STATE_HOME, XDG_CONFIG_HOME).
#pragma once

#include <string>
#include <string_view>

namespace qorsh {

class Shell;

// The variable's value when it is an absolute host path; empty otherwise
// (a relative or unset value names no place of the user's).
std::string absoluteHostVar(const Shell& sh, std::string_view name);

// The user's state directory, the one place for what the prompt and the
// editors keep between sessions (history, recovery copies): XDG_STATE_HOME,
// else HOME/.local/state, empty when neither is set to an absolute path; on
// Windows LOCALAPPDATA (empty when unset or not translatable).
std::string userStateDir(const Shell& sh);

// This program's own state directory: qorsh in the user's state directory;
// empty when there is none.
std::string qorshStateDir(const Shell& sh);

}  // namespace qorsh
