// A key press as one integer: a character as its code point, a special key as
// its key number shifted left by 21 bits, Ctrl as bit 30.
#pragma once

#include <cstdint>

namespace harbex::screen {

using Code = std::int32_t;

}  // namespace harbex::screen
