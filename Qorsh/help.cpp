#include "Qorsh/help.h"

#include "Qorsh/builtins.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

bool isHelpRequest(std::string_view args) { return trimBlanks(args) == "/?"; }

namespace {

// The commands that exist, in name order (the table's order), one line
// each: the name padded to 15 columns, then the summary and a full stop.
void listCommands(Shell& sh) {
  std::string out = "For more information on a specific command, type HELP command-name\r\n";
  for (const Command& c : commandTable()) {
    if (!c.exists()) continue;
    std::string line(c.name);
    if (line.size() < 15) line.resize(15, ' ');
    out += line;
    out += c.summary;
    out += ".\r\n";
  }
  sh.out(out);
}

}  // namespace

void biHelp(Shell& sh, std::string_view args) {
  std::string key = upper(trimBlanks(args));
  if (key.empty()) {
    listCommands(sh);
    return;
  }
  const Command* c = findCommand(key);
  if (!c || !c->exists()) {
    sh.out("This command is not supported by the help utility.  Try \"" + lower(key) +
           " /?\".\r\n");
    sh.errorlevel = 1;
    return;
  }
  sh.out(std::string(c->summary) + ".\n\n" + std::string(c->synopsis) + "\r\n");
}

}  // namespace qorsh
