#include "Qorsh/builtins.h"

namespace qorsh {

void addSetForBuiltins(BuiltinMap&) {}

}  // namespace qorsh
