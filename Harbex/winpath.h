// The Windows forms of host paths, environments and command lines. Pure
// functions: the Windows host uses them, and they are tested everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harbex {

// A host path in the system's form: /c/Users/x gives C:\Users\x, /c gives
// C:\, //srv/share/a gives \\srv\share\a; anything else has its slashes
// turned into backslashes (the root "/" stays "/").
std::string windowsHostPath(std::string_view hostPath);
// The other way, for the paths the system reports: C:\Users\ gives
// /c/Users, C:\ gives /c.
std::string windowsShellPath(std::string_view nativePath);
// Sorts "NAME=value" entries by name without regard to case (ASCII
// letters), the order the system keeps an environment block in; entries of
// equal names keep their order.
void sortEnvironmentBlock(std::vector<std::string>& env);
// One command line from an argument list, quoted so that the usual
// command-line parsing of a program gives the same list back: an empty
// argument or one with a space, tab or double quote is quoted, and the
// backslashes before a double quote are doubled, the quote escaped.
std::string windowsCommandLine(const std::vector<std::string>& args);
// Whether a host path is the root "/" once ".", ".." and repeated slashes
// are resolved ("//" and "/c/.." are the root, "//srv/share" is not).
bool isHostRoot(std::string_view hostPath);

}  // namespace harbex
