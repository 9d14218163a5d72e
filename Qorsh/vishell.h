// The shell VI's editor runs its shell commands through: each command, and
// the interactive shell, runs in another qorsh started for it, in a session
// of its own (so nothing it starts can take the terminal from the editor),
// with the interpreter's variables and current directory, reading and
// writing the editor's console or the editor's collectors. Ctrl-C in the
// editor interrupts its process group; a second Ctrl-C kills it.
#pragma once

#include <string>
#include <vector>

#include "Brask/shell.h"

namespace qorsh {

class Shell;

class ViShell : public brask::Shell {
 public:
  // sh must outlive this object; nothing run here changes it.
  explicit ViShell(const qorsh::Shell& sh) : sh_(sh) {}

  // The interpreter's prompt; a Ctrl-C interrupts what it runs, never the
  // prompt itself. Its exit code is no error.
  harbex::Status interactive(brask::ShellIO& io) override;
  // One command line; a non-zero exit code is the error "exit code N".
  harbex::Status run(const std::string& command, brask::ShellIO& io) override;

  // The arguments of the qorsh that runs a command line, or (without one)
  // the prompt.
  std::vector<std::string> childArgs(const std::string* command) const;

 private:
  harbex::Result<int> runChild(const std::string* command, brask::ShellIO& io);

  const qorsh::Shell& sh_;
};

}  // namespace qorsh
