// SET: listing, setting and removing variables; SET /P reads a value from
// standard input; SET /A evaluates arithmetic.
#pragma once

#include <string_view>

namespace qorsh {

class Shell;

void biSet(Shell& sh, std::string_view args);
void setPrompt(Shell& sh, std::string_view text);
void setArith(Shell& sh, std::string_view text);

}  // namespace qorsh
