// FOR loops over file sets, directories, trees, number ranges and the lines
// or tokens of files, strings and command output.
#pragma once

#include "Qorsh/parse.h"

namespace qorsh {

class Shell;

void runFor(Shell& sh, const ForNode& node);

}  // namespace qorsh
