#include "Qorsh/batch.h"

namespace qorsh {

std::string BatchFile::allArgs() const {
  if (argText) return *argText;
  std::string out;
  for (size_t i = 1; i < args.size(); ++i) {
    if (i > 1) out += ' ';
    out += args[i];
  }
  return out;
}

}  // namespace qorsh
