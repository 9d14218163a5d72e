// Putting a FOR pass's values into a copy of the loop body: %v and the %~
// modifier forms, in every text of the tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Qorsh/parse.h"

namespace qorsh {

class Shell;

// One loop variable (case sensitive) and its value in this pass.
struct ForBinding {
  char var;
  std::string_view value;
};
using ForBindings = std::vector<ForBinding>;

// Replaces every variable of the list in one left-to-right pass; inserted
// values are never scanned again. Earlier bindings win where a "%~" form
// could name more than one.
std::string replaceForVars(const Shell& sh, std::string_view text, const ForBindings& vars);
std::string replaceForVar(const Shell& sh, std::string_view text, char v, std::string_view value);

// A new tree with the variables replaced; the parsed body stays as it is.
NodePtr substitute(const Shell& sh, const Node* node, const ForBindings& vars);

// Whether any text of the tree holds a percent sign. A tree without one
// comes out of substitute unchanged, so it may run as it is.
bool hasPercent(const Node* node);

}  // namespace qorsh
