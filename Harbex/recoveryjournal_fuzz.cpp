// Fuzz target: recovery journals as a crash (or anyone with access to the
// recovery directory) may leave them. Reading never fails on a whole base,
// records written again read back the same, and replaying them onto any
// text either fits or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Harbex/recoveryjournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto j = harbex::readJournal(bytes);
  if (!j) return 0;
  std::string again = harbex::baseRecord(j->base);
  for (const auto& e : j->edits) again += harbex::editRecord(e);
  auto back = harbex::readJournal(again);
  if (!back || !(back->base == j->base) || back->edits != j->edits) std::abort();
  auto replayed = harbex::replayEdits("one\ntwo\nthree\n", j->edits);
  (void)replayed;
  return 0;
}
