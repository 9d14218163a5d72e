#include "Harbex/host.h"

namespace harbex {

Result<std::shared_ptr<screen::Terminal>> Host::GetScreen() const {
  if (screen) return screen();
  if (editScreen) return editScreen();
  return makeError("no terminal to edit on here");
}

}  // namespace harbex
