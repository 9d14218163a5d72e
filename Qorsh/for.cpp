#include "Qorsh/for.h"

namespace qorsh {

void runFor(Shell&, const ForNode&) {}

}  // namespace qorsh
