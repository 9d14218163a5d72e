/*
 * The PROMPT text is walked once from left to right: plain characters are copied, and each
 * two-character $ code is swapped for a fixed character or a value read from the shell.
 */
#include "Qorsh/prompttext.h"

#include "Qorsh/fileops.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

std::string prompt(const Shell& sh) {
  std::string text = sh.getVar("PROMPT").value_or("");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A $ with nothing after it has no code letter, so it is copied as it stands.
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (asciiUpper(text[++i])) {
      case '$': out += '$'; break;
      case 'A': out += '&'; break;
      case 'B': out += '|'; break;
      case 'C': out += '('; break;
      case 'D': out += sh.getVar("DATE").value_or(""); break;
      case 'E': out += '\x1b'; break;
      case 'F': out += ')'; break;
      case 'G': out += '>'; break;
      case 'H': out += '\b'; break;
      case 'L': out += '<'; break;
      case 'N': out += sh.cwd.substr(0, 1); break;
      // A directory's name may hold control characters; on a terminal they
      // show as "?" (only $E writes an escape).
      case 'P': out += sh.term ? forTerminal(sh.cwd) : forOutput(sh, sh.cwd); break;
      case 'Q': out += '='; break;
      case 'S': out += ' '; break;
      case 'T': out += sh.getVar("TIME").value_or(""); break;
      // An unknown code vanishes together with its $: "x$zy" gives "xy".
      default: break;
    }
  }
  return out;
}

}  // namespace qorsh
