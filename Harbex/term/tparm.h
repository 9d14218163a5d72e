// Parameter strings of terminal descriptions: the %-language that turns
// "cup" and a row and column into the bytes that move the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harbex::term {

// Expands a parameter string with up to nine integer parameters (missing
// ones are 0, more are ignored). The language: %% a percent sign; %c %s
// %d %o %x %X pop and write (the last four and %s also with flags, width
// and precision, as printf, e.g. %:-3d or %02x; a width or precision of
// more than three digits writes nothing); %p1 to %p9 push a parameter;
// %Px pops into variable x and %gx pushes it (a-z, A-Z, all living for one
// call); %'c' and %{n} push a character's code and a number; %l the length;
// %+ %- %* %/ %m arithmetic (64 bits, wrapping; dividing by 0 gives 0);
// %& %| %^ %~ bitwise; %= %< %> %A %O %! comparisons and logic; %i adds 1
// to the first two parameters; %? %t %e %; if-then-else. A delay $<...> is
// dropped, and so is a % before any other character.
std::string tparm(std::string_view format, const std::vector<std::int64_t>& params = {});

}  // namespace harbex::term
