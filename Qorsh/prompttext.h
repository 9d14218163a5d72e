// The prompt text: the PROMPT variable with its $ codes replaced. The
// prompt shows it, and batch files show it before each line they echo.
#pragma once

#include <string>

namespace qorsh {

class Shell;

std::string prompt(const Shell& sh);

}  // namespace qorsh
