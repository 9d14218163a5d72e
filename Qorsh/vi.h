// VI and VIEW: Brask, the vi editor, on the terminal, with the files named
// through the drive map and recovery copies kept in the user's state
// directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Brask/colour.h"

namespace qorsh {

class Shell;

// What a VI command line asks for.
struct ViArgs {
  bool readOnly = false;
  bool recover = false;
  std::vector<std::string> commands;  // ex commands to run after loading
  std::vector<std::string> files;
  std::optional<std::string> invalid;  // the first word that is no switch we know
};
struct SwitchRules;
// Every word that begins with "/" or "-" is a switch; with rules, a word
// that they take for a path is a file ("vi /etc/hosts").
ViArgs parseViArgs(std::string_view text, bool view);
ViArgs parseViArgs(std::string_view text, bool view, const SwitchRules& rules);

// Where the recovery copies are kept (a host path); empty when the user has
// no home to keep them in.
std::string viRecoveryDir(const Shell& sh);

// VI's colouring of batch files (names ending in .bat or .cmd), the
// prompt's colours for the same tokens; nothing for other files.
brask::Colourer viColourer(const Shell& sh);

// Runs the command `name` ("VI" or "VIEW") with its argument text.
void viCommand(Shell& sh, std::string_view name, std::string_view text);

}  // namespace qorsh
