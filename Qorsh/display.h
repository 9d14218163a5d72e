// A parse tree back to text, as a batch line is echoed before it runs.
#pragma once

#include <string>

#include "Qorsh/parse.h"

namespace qorsh {

std::string display(const Node* node);

}  // namespace qorsh
