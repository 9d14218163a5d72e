#include "Qorsh/builtins.h"
#include "Qorsh/help.h"
#include "Qorsh/set.h"

namespace qorsh {

// FOR and IF are parse forms, not table entries; HELP still knows them.
void addSetForBuiltins(BuiltinMap& table) {
  table["SET"] = biSet;
  table["HELP"] = biHelp;
}

}  // namespace qorsh
