/*
 * Works out the directories for files kept between sessions from the shell's variables, answering
 * with an empty string when no usable base is set, so callers must test for empty before adding a
 * name.
 */
#include "Qorsh/userdirs.h"

#include "Harbex/paths.h"
#include "Qorsh/shell.h"

namespace qorsh {

std::string absoluteHostVar(const Shell& sh, std::string_view name) {
  std::string value = sh.getVar(name).value_or("");
  return !value.empty() && value[0] == '/' ? value : "";
}

std::string userStateDir(const Shell& sh) {
#ifdef _WIN32
  auto local = sh.getVar("LOCALAPPDATA");
  if (!local || local->empty()) return "";
  auto dir = sh.hostPath(*local);
  return dir ? *dir : "";
#else
  if (std::string state = absoluteHostVar(sh, "XDG_STATE_HOME"); !state.empty()) return state;
  std::string home = absoluteHostVar(sh, "HOME");
  return home.empty() ? "" : harbex::joinPath(home, ".local/state");
#endif
}

std::string qorshStateDir(const Shell& sh) {
  std::string base = userStateDir(sh);
#ifdef _WIN32
  return base.empty() ? "" : harbex::joinPath(base, "qorsh");
#else
  // Cleaning folds the doubled slash, so a base of "/s/" gives "/s/qorsh".
  return base.empty() ? "" : harbex::cleanPath(base + "/qorsh");
#endif
}

}  // namespace qorsh
