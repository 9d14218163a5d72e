// Execution of parse trees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Qorsh/parse.h"

namespace qorsh {

class Shell;

// Carries out a node; the ERRORLEVEL and the exit state carry the outcome.
void run(Shell& sh, const Node* node);

}  // namespace qorsh
