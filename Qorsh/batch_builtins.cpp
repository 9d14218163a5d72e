#include "Qorsh/builtins.h"

namespace qorsh {

void addBatchBuiltins(BuiltinMap&) {}

}  // namespace qorsh
