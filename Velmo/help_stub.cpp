#include "Velmo/help.h"

namespace velmo {

// The viewer is built separately; until it is linked in, Help shows nothing.
void helpFor(Editor&, std::string_view) {}

}  // namespace velmo
