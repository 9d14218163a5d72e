// Fuzz target: percent and exclamation-mark expansion, the :~ and :a=b
// forms and the %~ modifiers. The first byte picks the mode (prompt or batch
// lines, delayed expansion on or off); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Qorsh/batch.h"
#include "Qorsh/expand.h"
#include "Qorsh/shell.h"

namespace {

qorsh::Shell newShell(bool inBatch, bool delayed) {
  qorsh::Drives drives;
  drives.set('C', "/");
  drives.set('D', "/nonexistent-qorsh-fuzz");
  // No files and no processes: the size and time modifiers find nothing.
  qorsh::Shell sh = qorsh::Shell::create(drives, "C:\\work\\dir", harbex::Host{});
  sh.setVar("X", "Hello World");
  sh.setVar("P", "C:\\dir one\\file.name.txt");
  sh.setVar("Q", "\"quoted value\"");
  sh.setVar("S", "a=b!c%d^e:f~g*h");
  sh.setVar("N", "-12");
  sh.setVar("Empty", "");
  sh.delayed = delayed;
  if (inBatch) {
    sh.batch = std::make_shared<qorsh::BatchFile>();
    sh.batch->name = "C:\\work\\run.bat";
    sh.batch->args = {"run.bat", "one", "\"two words\"", "C:\\x\\y.z", "", "%X%", "!X!"};
    sh.batch->shift = 0;
  }
  return sh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool batch = mode & 1;
  qorsh::Shell sh = newShell(batch, mode & 2);
  if (mode & 4 && sh.batch) sh.batch->shift = 2;

  std::string percent = qorsh::expandPercent(sh, text, batch);
  std::string delayed = qorsh::expandDelayed(sh, percent);
  (void)qorsh::expandDelayed(sh, text);
  (void)qorsh::expandVar(sh, text);

  // The pieces on their own: text split at its first '|' into a value and
  // the rest, the rest read as a substring range, a search=replacement pair,
  // modifier letters and a %~ argument.
  size_t bar = text.find('|');
  std::string_view value = bar == std::string_view::npos ? text : text.substr(0, bar);
  std::string_view rest = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  (void)qorsh::substring(value, rest);
  size_t eq = rest.find('=');
  if (eq != std::string_view::npos) {
    (void)qorsh::replaceVar(value, rest.substr(0, eq), rest.substr(eq + 1));
  }
  if (auto t = qorsh::tildeArg(rest)) {
    if (t->length > rest.size()) __builtin_trap();
  }
  if (rest.size() <= 16) (void)qorsh::modify(sh, value, rest);
  return 0;
}
