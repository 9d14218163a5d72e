#include "Qorsh/inputs.h"

#include "Harbex/host.h"
#include "Qorsh/external.h"
#include "Qorsh/lines.h"
#include "Qorsh/shell.h"

namespace qorsh {

namespace {

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The files an operand stands for, as host paths: the file it names, the
// files directly in the folder it names, or the files its wildcard matches.
harbex::Result<std::vector<std::string>> operandFiles(const Shell& sh, std::string_view operand) {
  auto path = sh.hostPath(operand);
  if (!path) return path.error();
  std::string_view last = std::string_view(*path).substr(path->rfind('/') + 1);
  if (hasWildcard(last)) return matchFiles(sh, *path, false);
  auto info = sh.host.files->Stat(*path);
  if (!info) return info.error();
  if (!info->isDir) return std::vector<std::string>{*path};
  std::string all = *path;
  if (all.back() != '/') all += '/';
  return matchFiles(sh, all + "*", false);
}

// A file's shell path, without the current directory in front.
std::string shortName(const Shell& sh, const std::string& hostPath) {
  std::string shown = sh.drives.WindowsPath(hostPath);
  std::string prefix = sh.cwd;
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  if (shown.size() > prefix.size() && shown.compare(0, prefix.size(), prefix) == 0) {
    return shown.substr(prefix.size());
  }
  return shown;
}

}  // namespace

void forEachInput(Shell& sh, const std::vector<std::string>& operands,
                  const std::function<bool(const TextInput&)>& action) {
  if (operands.empty()) {
    harbex::EmptyReader closed;
    auto in = sh.reader(0);
    TextInput input;
    input.reader = in ? in.get() : &closed;
    input.mayWait = true;
    action(input);
    return;
  }
  for (const auto& operand : operands) {
    harbex::Result<std::vector<std::string>> files =
        sh.host.files ? operandFiles(sh, operand)
                      : harbex::Result<std::vector<std::string>>(harbex::makeError("no files"));
    if (!files || files->empty()) {
      TextInput input;
      input.name = operand;
      input.missing = true;
      if (!action(input)) return;
      continue;
    }
    auto typed = sh.hostPath(operand);
    bool asTyped = !hasWildcard(operand) && files->size() == 1 && typed && (*files)[0] == *typed;
    for (const auto& path : *files) {
      auto file = sh.host.files->OpenFile(path, harbex::kOpenRead, 0);
      if (!file) continue;
      TextInput input;
      input.name = asTyped ? operand : shortName(sh, path);
      input.hostPath = path;
      input.reader = file->get();
      bool more = action(input);
      (void)(*file)->close();
      if (!more) return;
    }
  }
}

bool forEachRun(Shell& sh, const TextInput& input, LineOutput& out,
                const std::function<bool(std::string_view)>& each) {
  LineScanner lines(*input.reader);
  for (;;) {
    if (input.mayWait && !out.flush()) return false;
    if (out.failed() || sh.interrupted->load(std::memory_order_relaxed)) return false;
    auto run = lines.next();
    if (!run) {
      if (run.error().is(harbex::ErrKind::Interrupted)) return false;
      out.flush();
      sh.errorln(run.error().message);
      return !out.failed();
    }
    if (run->empty()) return true;
    if (!each(*run)) return false;
  }
}

}  // namespace qorsh
