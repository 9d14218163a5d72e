#include "Qorsh/inputs.h"

#include <algorithm>
#include <cstdint>

#include "Harbex/host.h"
#include "Qorsh/fileops.h"
#include "Qorsh/lines.h"
#include "Qorsh/shell.h"

namespace qorsh {

namespace {

// A file read no further than the size it had when it was opened, so that a
// command whose output is appended to its own input ("find /v "" a >> a")
// does not read back what it writes, for ever. A file that reports no size
// (a device, a pipe, a file of /proc) is read to its end.
class SizedReader : public harbex::Reader {
 public:
  explicit SizedReader(harbex::File& file) : file_(file) {
    auto info = file.stat();
    if (info && info->isRegular() && info->size > 0) left_ = static_cast<uint64_t>(info->size);
  }
  harbex::Result<size_t> read(char* buf, size_t len) override {
    if (left_ == 0) return size_t{0};
    auto n = file_.read(buf, static_cast<size_t>(std::min<uint64_t>(len, left_)));
    if (n) left_ -= *n;
    return n;
  }

 private:
  harbex::File& file_;
  uint64_t left_ = UINT64_MAX;
};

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
        sh.host.files ? sources(sh, operand)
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
      auto file = sh.host.files->openFile(path, harbex::kOpenRead, 0);
      if (!file) {
        // Ctrl+C while the file (a FIFO) waited for a writer: the command
        // ends without a word.
        if (file.error().is(harbex::ErrKind::Interrupted)) return;
        // Named but not readable: as good as missing to the command.
        TextInput input;
        input.name = asTyped ? operand : shownName(sh, path);
        input.missing = true;
        if (!action(input)) return;
        continue;
      }
      SizedReader sized(**file);
      TextInput input;
      input.name = asTyped ? operand : shownName(sh, path);
      input.hostPath = path;
      input.reader = &sized;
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
