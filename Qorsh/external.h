// External programs: finding them on PATH with PATHEXT, their argument list
// and environment, starting them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsh {

class Shell;
struct Command;

struct FoundProgram {
  std::string path;      // shell form; empty when not found
  std::string hostPath;  // the same in host form
  bool isBatch = false;  // .BAT or .CMD
  // Found by the name without its Windows program extension (java for
  // java.exe).
  bool withoutExtension = false;
  bool found() const { return !path.empty(); }
};

// The extensions a command word without one is tried with: PATHEXT split at
// ";", in order.
std::vector<std::string> programExtensions(const Shell& sh);
// The directories a command word without a path is looked for in: "." (the
// current directory), then each piece of PATH without its quotes.
std::vector<std::string> programDirs(const Shell& sh);
// Searches the current directory, then PATH, trying each PATHEXT extension
// and finally the name itself as an executable file. A name that ends in a
// Windows program's extension and is not found is then looked for without
// it, as an executable file (see withoutProgramExtension).
FoundProgram findProgram(const Shell& sh, std::string_view name);
// A program's name without the extension of a Windows program (".exe" or
// ".com", in any case) that ends it, for looking again where the name as
// typed is not found (java.exe is java on Linux); nothing for any other name,
// and always nothing on Windows.
std::optional<std::string> withoutProgramExtension(std::string_view name);
// Whether hostPath is a plain file with an execute bit.
bool isExecutableFile(const Shell& sh, const std::string& hostPath);
// The built-in command that a command word names by its Windows program's
// name (find.exe, "more.com", C:\Windows\System32\cmd.exe) where no program
// of that name is found; null for any other word, and always on Windows.
const Command* builtinOfProgramName(const Shell& sh, std::string_view word);
// The file at hostPath, or the first one in its directory whose name is the
// same ignoring case. Directories are never found.
std::optional<std::string> findIgnoringCase(const Shell& sh, const std::string& hostPath);

// A child's argument list after its command word, on POSIX hosts: words
// split as the Windows C runtime splits a command line (splitCommandLine),
// unquoted wildcards replaced by the names they match (in host form), and
// paths given in host form: drive-letter paths on mapped drives, also after
// the last "=" of a word and after "file:"; a ";" list of paths only, as a
// ":" list; an unquoted word with backslashes given with slashes when that
// names an existing file or directory, or, when relative, has an existing
// parent directory; a quoted word beginning with "/" likewise when it names
// an existing one.
std::vector<std::string> programArgs(const Shell& sh, std::string_view text);
// A child's environment: the shell's variables, with PATH in host form.
std::vector<std::string> childEnviron(const Shell& sh);

// Runs a program or batch file named by a command word, or reports that
// there is none.
void runExternal(Shell& sh, std::string_view word, std::string_view args);

}  // namespace qorsh
