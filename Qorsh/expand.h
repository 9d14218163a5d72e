// Variable expansion: %name% and the batch parameters before a line is
// parsed, !name! when a command runs, the :~ substring and :a=b replacement
// forms, and the %~ path modifiers shared with FOR variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Qorsh/shell.h"

namespace qorsh {

// Percent expansion of a whole line; batch selects the rules for lines of
// batch files (parameters, "%%", undefined names vanish).
std::string expandPercent(const Shell& sh, std::string_view text, bool batch);

// !name! expansion; the text comes back unchanged while delayed expansion
// is off or when it holds no "!".
std::string expandDelayed(const Shell& sh, std::string_view text);

// A reference (the text between the two signs): name, name:~start,count or
// name:search=replacement. Empty when the variable is not defined.
std::optional<std::string> expandVar(const Shell& sh, std::string_view reference);

// The :~start,count form; negative numbers count from the end.
std::string substring(std::string_view value, std::string_view range);

// The :search=replacement form, ignoring case; "*x" replaces everything up
// to and including the first x.
std::string replaceVar(std::string_view value, std::string_view search,
                       std::string_view replacement);

struct TildeArg {
  std::string modifiers;  // letters among f d p n x s a t z, as written
  int digit = 0;          // the parameter number
  size_t length = 0;      // characters taken from the text (modifiers and digit)
  std::string searchVar;  // the NAME of "$NAME:" before the digit; empty without
};

// Reads the text after "%~": modifier letters, optionally "$NAME:", ended by
// a parameter digit.
std::optional<TildeArg> tildeArg(std::string_view text);

// The %~ modifiers applied to a value: quotes removed, then the parts of its
// full path (drive, path, name, extension) or the file's size.
std::string modify(const Shell& sh, std::string_view value, std::string_view modifiers);

// The "$NAME:" form (%~$PATH:1, %~dp$PATH:i): the value, quotes removed, is
// looked for as a file in each directory that the variable NAME lists
// (separated by ";"); the first match's full path with the modifiers
// applied, or the empty text when the variable is not defined or no
// directory has the file.
std::string modifyFound(const Shell& sh, std::string_view value, std::string_view modifiers,
                        std::string_view searchVar);

}  // namespace qorsh
