// External programs: finding them on PATH with PATHEXT, their argument list
// and environment, starting them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

class Shell;

struct FoundProgram {
  std::string path;      // shell form; empty when not found
  std::string hostPath;  // the same in host form
  bool isBatch = false;  // .BAT or .CMD
  bool found() const { return !path.empty(); }
};

// The extensions a command word without one is tried with: PATHEXT split at
// ";", in order.
std::vector<std::string> programExtensions(const Shell& sh);
// The directories a command word without a path is looked for in: "." (the
// current directory), then each piece of PATH without its quotes.
std::vector<std::string> programDirs(const Shell& sh);
// Searches the current directory, then PATH, trying each PATHEXT extension
// and finally the name itself as an executable file.
FoundProgram findProgram(const Shell& sh, std::string_view name);
// The file at hostPath, or the first one in its directory whose name is the
// same ignoring case. Directories are never found.
std::optional<std::string> findIgnoringCase(const Shell& sh, const std::string& hostPath);

// A child's argument list after its command word: words split at blanks
// outside double quotes, quotes removed, unquoted wildcards replaced by the
// names they match (in host form), drive-letter paths given in host form,
// and an unquoted word with backslashes given with slashes when that names
// an existing file or directory.
std::vector<std::string> programArgs(const Shell& sh, std::string_view text);
// A child's environment: the shell's variables, with PATH in host form.
std::vector<std::string> childEnviron(const Shell& sh);

// Runs a program or batch file named by a command word, or reports that
// there is none.
void runExternal(Shell& sh, std::string_view word, std::string_view args);

}  // namespace qorsh
