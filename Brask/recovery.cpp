#include "Brask/recovery.h"

#include "Brask/fileformat.h"

namespace brask {

void RecoveryKeeper::offer(const std::string& name, LineTree lines, bool dos) {
  keeper_.offer(name, [lines = std::move(lines), dos](harbex::Writer& w) -> harbex::Status {
    auto n = writeLines(w, lines, 0, lines.size(), dos);
    if (!n) return n.error();
    return {};
  });
}

harbex::Status RecoveryKeeper::remove(const std::string& name) {
  keeper_.drop();
  return store_.removeRecovery(name);
}

}  // namespace brask
