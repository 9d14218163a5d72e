// Fuzz target: whole command lines run by Shell::runLine, one per input line,
// in a scratch directory. The shell gets a file layer that refuses every path
// outside the scratch directory and a process starter that starts nothing;
// drive C is the scratch directory, standard input is empty and all output
// is discarded. Every input starts from an empty directory and a new shell.
//
// Loops in the batch language may run for ever or grow variables without
// bound (FOR /L with a large end, a GOTO loop in a batch file the input
// writes); a watchdog raises the shell's Ctrl+C flag when a run takes too
// long or has allocated too much, which ends such loops at their next pass.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define QORSH_ALLOCATED_BYTES 1
#endif

#include "Harbex/fakeprocs.h"
#include "Harbex/osfiles.h"
#include "Harbex/osprocs.h"
#include "Qorsh/drives.h"
#include "Qorsh/shell.h"

namespace {

constexpr size_t kMaxInput = 1024;
constexpr size_t kMaxLines = 32;
constexpr auto kMaxRunTime = std::chrono::milliseconds(300);
constexpr size_t kMaxGrowth = size_t{1} << 20;

// The scratch directory; made once per process, emptied before every input
// and removed when the process exits.
const std::string& scratch() {
  static const std::string* dir = [] {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qorsh-runline-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) abort();
    std::error_code ec;
    auto canon = std::filesystem::canonical(tmpl, ec);
    if (ec) abort();
    return new std::string(canon.string());  // outlives the exit handler below
  }();
  static const bool removedAtExit = [] {
    return std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    }) == 0;
  }();
  (void)removedAtExit;
  return *dir;
}

void emptyScratch() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(scratch(), ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
}

// The scratch directory's files only; anything else is "access denied".
class ScratchFiles : public harbex::Files {
 public:
  harbex::Status chtimes(const std::string& path, harbex::Time a, harbex::Time m) override {
    if (!inside(path)) return denied();
    return os_.chtimes(path, a, m);
  }
  harbex::Result<harbex::FileInfo> lstat(const std::string& path) override {
    if (!inside(path)) return denied();
    return os_.lstat(path);
  }
  harbex::Status mkdir(const std::string& path, harbex::FileMode perm) override {
    if (!inside(path)) return denied();
    return os_.mkdir(path, perm);
  }
  harbex::Result<std::shared_ptr<harbex::File>> openFile(const std::string& path, int flags,
                                                         harbex::FileMode perm) override {
    if (!inside(path)) return denied();
    return os_.openFile(path, flags, perm);
  }
  harbex::Result<std::vector<harbex::DirEntry>> readDir(const std::string& path) override {
    if (!inside(path)) return denied();
    return os_.readDir(path);
  }
  harbex::Status remove(const std::string& path) override {
    if (!inside(path)) return denied();
    return os_.remove(path);
  }
  harbex::Status rename(const std::string& from, const std::string& to) override {
    if (!inside(from) || !inside(to)) return denied();
    return os_.rename(from, to);
  }
  harbex::Result<harbex::FileInfo> stat(const std::string& path) override {
    if (!inside(path)) return denied();
    return os_.stat(path);
  }

 private:
  static harbex::Error denied() {
    return harbex::makeError("permission denied", harbex::ErrKind::Permission);
  }
  // The path, cleaned of "." and ".." and repeated slashes, lies in the
  // scratch directory. Nothing in the shell makes symbolic links, so the
  // lexical test is enough.
  static bool inside(const std::string& path) {
    // The system calls stop at a zero byte; the lexical test would not.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
    std::string clean = qorsh::cleanPath(path);
    const std::string& root = scratch();
    return clean == root || (clean.size() > root.size() && clean.compare(0, root.size(), root) == 0 &&
                             clean[root.size()] == '/');
  }
  harbex::OSFiles os_;
};

size_t allocatedBytes() {
#ifdef QORSH_ALLOCATED_BYTES
  return __sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

// Raises the interrupted flag of the running input once it has run too long
// or allocated too much, and keeps raising it until the input is done (the
// shell takes the flag back when it sees it).
class Watchdog {
 public:
  Watchdog() : thread_([this] { loop(); }) { thread_.detach(); }

  void begin(std::shared_ptr<std::atomic<bool>> flag) {
    std::lock_guard lock(mu_);
    flag_ = std::move(flag);
    start_ = std::chrono::steady_clock::now();
    base_ = allocatedBytes();
  }
  void end() {
    std::lock_guard lock(mu_);
    flag_.reset();
  }
  bool overBudget() {
    std::lock_guard lock(mu_);
    return overLocked();
  }

 private:
  bool overLocked() const {
    if (std::chrono::steady_clock::now() - start_ > kMaxRunTime) return true;
    size_t now = allocatedBytes();
    return now > base_ && now - base_ > kMaxGrowth;
  }
  void loop() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard lock(mu_);
      if (flag_ && overLocked()) flag_->store(true);
    }
  }

  std::mutex mu_;
  std::shared_ptr<std::atomic<bool>> flag_;
  std::chrono::steady_clock::time_point start_;
  size_t base_ = 0;
  std::thread thread_;
};

Watchdog& watchdog() {
  static Watchdog* w = new Watchdog;  // lives as long as the process
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  emptyScratch();

  qorsh::Drives drives;
  drives.set('C', scratch());
  harbex::Host host;
  host.files = std::make_shared<ScratchFiles>();
  // Nothing is added, so every start fails.
  host.processes = std::make_shared<harbex::FakeProcesses>();
  host.stdinStream = std::make_shared<harbex::EmptyReader>();
  auto sink = std::make_shared<harbex::DiscardWriter>();
  host.stdoutStream = sink;
  host.stderrStream = sink;
  host.env = {"PATH=C:\\bin", "PATHEXT=.COM;.EXE;.BAT;.CMD", "PROMPT=$P$G", "TEMP=C:\\tmp"};
  host.dir = scratch();
  host.stack = harbex::threadStackRoom;

  {
    qorsh::Shell sh = qorsh::Shell::create(drives, "C:\\", host);
    watchdog().begin(sh.interrupted);
    size_t start = 0, lines = 0;
    while (start <= input.size() && lines++ < kMaxLines && !sh.exited()) {
      size_t nl = input.find('\n', start);
      if (nl == std::string_view::npos) nl = input.size();
      sh.runLine(input.substr(start, nl - start));
      start = nl + 1;
      if (watchdog().overBudget()) break;
    }
    watchdog().end();
  }
  emptyScratch();
  return 0;
}
