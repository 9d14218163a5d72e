// Fuzz target: the switch reader of the built-in commands with a command's
// rules, as a POSIX host reads them (a few names taken to exist). The first
// byte picks the command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Qorsh/args.h"
#include "Qorsh/builtins.h"
#include "Qorsh/switches.h"
#include "Qorsh/xcopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto table = qorsh::commandTable();
  const qorsh::Command& c = table[data[0] % table.size()];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  qorsh::SwitchRules rules{c.switches, (c.flags & qorsh::kGluedSwitches) != 0, nullptr};
  rules.namesPath = [](std::string_view word) {
    std::string_view rest = word.substr(1);
    std::string_view first = rest.substr(0, rest.find('/'));
    return first == "tmp" || first == "s" || first == "opt";
  };
  qorsh::SwitchArgs a(text, rules);
  // A word whose every piece is a switch by name is never a path.
  for (const auto& word : qorsh::splitArgs(text)) {
    if (word.size() > 1 && word[0] == '/' && rules.isPath(word) &&
        qorsh::readSlashWord(c.switches, rules.glued, word) == qorsh::SlashWord::Named) {
      __builtin_trap();
    }
  }
  (void)a.value('A');
  (void)qorsh::parseXcopy(text, rules);
  return 0;
}
