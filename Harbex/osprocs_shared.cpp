// The parts of the process starter that are the same on every host: the
// search of a program's directories, and a child's exit code and copiers.
#include "Harbex/osfiles.h"
#include "Harbex/osprocs.h"
#include "Harbex/paths.h"

namespace harbex {

Result<std::string> lookPathWith(const std::string& name, const std::vector<std::string>& dirs,
                                 const ProgramAt& programAt) {
  if (name.find('/') != std::string::npos) {
    if (auto found = programAt(name)) return *found;
    return makeError("executable file not found", ErrKind::NotExist);
  }
  for (const auto& dir : dirs) {
    if (auto found = programAt(dir.empty() ? name : joinPath(dir, name))) return *found;
  }
  return makeError("executable file not found", ErrKind::NotExist);
}

void OSProcess::joinCopiers() {
  for (auto& t : copiers_) {
    if (t.joinable()) t.join();
  }
}

int OSProcess::exitCode() const {
  std::lock_guard<std::mutex> lock(mu_);
  return code_;
}

}  // namespace harbex
