#include "Qorsh/walkdirs.h"


namespace qorsh {

namespace {

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::vector<std::string> walkDirs(harbex::Files& files, const std::string& root) {
  std::vector<std::string> out;
  std::vector<std::string> pending = {root};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    auto entries = files.readDir(dir);
    out.push_back(dir);
    if (!entries) continue;
    // Pushed in reverse so that the first name comes off the stack first.
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
      if (it->isDir && !(it->type & harbex::kModeSymlink)) pending.push_back(join(dir, it->name));
    }
  }
  return out;
}

}  // namespace qorsh
