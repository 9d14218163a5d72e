// The operating-system process starter on Windows: CreateProcessW with a
// command line quoted from the argument list, the child's streams handed
// over as exactly the handles it inherits.
#ifdef _WIN32

// clang-format off
#include <windows.h>
// clang-format on
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "Harbex/osfiles.h"
#include "Harbex/osprocs.h"
#include "Harbex/win.h"
#include "Harbex/winpath.h"

namespace harbex {

namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void feedChild(std::shared_ptr<Reader> from, std::shared_ptr<OSFile> to) {
  copyUntilEnd(*from, *to);
  (void)to->close();
}

void drainChild(std::shared_ptr<OSFile> from, std::shared_ptr<Writer> to) {
  copyUntilEnd(*from, *to);
  (void)from->close();
}

// A parent's pipe end as a descriptor-backed file.
std::shared_ptr<OSFile> fileOf(HANDLE h) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_shared<OSFile>(fd);
}

HANDLE inheritable(HANDLE h) {
  HANDLE dup = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return dup;
}

// The handles of one start: what the child gets as its three streams
// (inheritable copies) and the parent's pipe ends with their copying work.
struct Plumbing {
  HANDLE child[3] = {nullptr, nullptr, nullptr};
  std::shared_ptr<OSFile> feed;      // parent's write end of the child's stdin
  std::shared_ptr<OSFile> drain[3];  // parent's read ends of stdout, stderr

  ~Plumbing() { closeChildEnds(); }
  void closeChildEnds() {
    for (HANDLE& h : child) {
      if (h) CloseHandle(h);
      h = nullptr;
    }
  }
};

HANDLE openNul(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

// A pipe whose child end alone is inheritable.
Status makePipe(HANDLE* parentEnd, HANDLE* childEnd, bool childReads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return lastError();
  *parentEnd = childReads ? w : r;
  *childEnd = childReads ? r : w;
  SetHandleInformation(*parentEnd, HANDLE_FLAG_INHERIT, 0);
  return {};
}

Status plumb(const Cmd& cmd, Plumbing& p) {
  if (cmd.stdinStream && cmd.stdinStream->osHandle() >= 0) {
    p.child[0] = inheritable(handleOf(cmd.stdinStream->osHandle()));
  } else if (!cmd.stdinStream) {
    p.child[0] = openNul(false);
  } else {
    HANDLE parent = nullptr;
    if (auto st = makePipe(&parent, &p.child[0], true); !st) return st;
    p.feed = fileOf(parent);
  }
  if (!p.child[0] || p.child[0] == INVALID_HANDLE_VALUE) return lastError();

  // The same writer for output and error shares one pipe, so that one thread
  // writes into it, in the child's order.
  const std::shared_ptr<Writer> outs[2] = {cmd.stdoutStream, cmd.stderrStream};
  for (int i = 1; i <= 2; ++i) {
    const auto& w = outs[i - 1];
    if (w && w->osHandle() >= 0) {
      p.child[i] = inheritable(handleOf(w->osHandle()));
    } else if (!w) {
      p.child[i] = openNul(true);
    } else if (i == 2 && w == cmd.stdoutStream) {
      p.child[i] = inheritable(p.child[1]);
    } else {
      HANDLE parent = nullptr;
      if (auto st = makePipe(&parent, &p.child[i], false); !st) return st;
      p.drain[i] = fileOf(parent);
    }
    if (!p.child[i] || p.child[i] == INVALID_HANDLE_VALUE) return lastError();
  }
  return {};
}

// "NAME=value" texts as the system's environment block, sorted by name
// without regard to case as the system expects it.
std::wstring environmentBlock(std::vector<std::string> env) {
  sortEnvironmentBlock(env);
  std::wstring block;
  for (const auto& e : env) {
    if (e.empty()) continue;
    block += wide(e);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Starts the child with exactly its three stream handles inherited: other
// threads may be starting children at the same time with pipes of their
// own, and a pipe end leaked into the wrong child would keep its reader
// waiting for an end that never comes.
Result<PROCESS_INFORMATION> create(const Cmd& cmd, const Plumbing& p) {
  std::vector<std::string> args = cmd.args;
  if (args.empty()) args.push_back(cmd.path);
  std::wstring line = wide(cmd.commandLine ? *cmd.commandLine : windowsCommandLine(args));
  std::wstring app = nativePath(cmd.path);
  std::wstring dir = cmd.dir.empty() ? std::wstring() : nativePath(cmd.dir);
  std::wstring env;
  // PATH goes to the child as the shell holds it: it is in the system's
  // form already.
  if (cmd.env) env = environmentBlock(*cmd.env);

  std::vector<HANDLE> handles;
  for (HANDLE h : p.child) {
    if (std::find(handles.begin(), handles.end(), h) == handles.end()) handles.push_back(h);
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attrBuf(size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuf.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &size)) return lastError();
  if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                 handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
    Error e = lastError();
    DeleteProcThreadAttributeList(attrs);
    return e;
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = p.child[0];
  si.StartupInfo.hStdOutput = p.child[1];
  si.StartupInfo.hStdError = p.child[2];
  si.lpAttributeList = attrs;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                           cmd.env ? env.data() : nullptr, dir.empty() ? nullptr : dir.c_str(),
                           &si.StartupInfo, &pi);
  DWORD e = ok ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attrs);
  // Some of the system's texts name the program ("%1").
  if (!ok) return winError(e, windowsHostPath(cmd.path));
  return pi;
}

bool isFile(const std::string& hostPath) {
  DWORD attrs = GetFileAttributesW(nativePath(hostPath).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void ignoreSigpipe() {}

// Of the entries whose name begins with "=", the drives' directories
// ("=C:=C:\x") are kept and the others ("=ExitCode") left out; PATH is in
// shell form already.
std::vector<std::string> processEnvironment() {
  std::vector<std::string> env;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return env;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
    bool driveDir = e[0] == L'=' && e[1] && e[2] == L':' && e[3] == L'=';
    if (*e != L'=' || driveDir) env.push_back(narrow(e));
  }
  FreeEnvironmentStringsW(block);
  return env;
}

std::optional<StackRoom> threadStackRoom() {
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  if (high <= low) return std::nullopt;
  char here = 0;
  uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  return StackRoom{at < low ? 0 : static_cast<size_t>(at - low), static_cast<size_t>(high - low)};
}

std::string programPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return windowsShellPath(narrow(path));
    }
    path.resize(path.size() * 2);
  }
}

// A name without an extension is tried with the usual program extensions.
Result<std::string> OSProcesses::lookPath(const std::string& name,
                                          const std::vector<std::string>& dirs) {
  return lookPathWith(name, dirs, [](const std::string& base) -> std::optional<std::string> {
    const char* const exts[] = {"", ".com", ".exe", ".bat", ".cmd"};
    bool hasExt = base.find('.', base.find_last_of('/') + 1) != std::string::npos;
    for (const char* ext : exts) {
      if (hasExt != (*ext == 0)) continue;
      if (isFile(base + ext)) return base + ext;
    }
    return std::nullopt;
  });
}

Result<std::shared_ptr<Process>> OSProcesses::start(Cmd cmd) {
  Plumbing p;
  if (auto st = plumb(cmd, p); !st) return st.error();
  auto pi = create(cmd, p);
  if (!pi && cmd.group) {
    cmd.group.reset();
    pi = create(cmd, p);
  }
  p.closeChildEnds();
  if (!pi) return pi.error();
  CloseHandle(pi->hThread);

  std::vector<std::thread> copiers;
  if (p.feed) copiers.emplace_back(feedChild, cmd.stdinStream, p.feed);
  if (p.drain[1]) copiers.emplace_back(drainChild, p.drain[1], cmd.stdoutStream);
  if (p.drain[2]) copiers.emplace_back(drainChild, p.drain[2], cmd.stderrStream);
  return std::shared_ptr<Process>(std::make_shared<OSProcess>(
      static_cast<void*>(pi->hProcess), static_cast<pid_t>(pi->dwProcessId), std::move(copiers)));
}

// OSProcess

OSProcess::OSProcess(void* handle, pid_t pid, std::vector<std::thread> copiers)
    : pid_(pid), copiers_(std::move(copiers)), handle_(handle) {}

OSProcess::~OSProcess() {
  // Never waited for: the copying threads own what they use and end with
  // the child's streams.
  for (auto& t : copiers_) {
    if (t.joinable()) t.detach();
  }
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

// The input's copier is one of the copiers here, joined by Wait.
void OSProcess::waitInput() {}

Result<int> OSProcess::wait() {
  std::lock_guard<std::mutex> waiting(waitMu_);
  if (result_) return *result_;
  HANDLE h = static_cast<HANDLE>(handle_);
  std::optional<Error> err;
  DWORD code = 0;
  if (WaitForSingleObject(h, INFINITE) == WAIT_FAILED) {
    err = lastError();
  } else if (!GetExitCodeProcess(h, &code)) {
    err = lastError();
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    reaped_ = true;
    // The full 32-bit exit code; -1 (0xFFFFFFFF) and the NTSTATUS codes
    // of a crash stay as the system gave them.
    if (!err) code_ = static_cast<int>(code);
  }
  joinCopiers();
  if (err) {
    result_ = Result<int>(*err);
  } else {
    result_ = Result<int>(static_cast<int>(code));
  }
  return *result_;
}

Status OSProcess::signal(int) {
  return makeError("a console interrupt cannot be sent to one process", ErrKind::Unsupported);
}

Status OSProcess::interrupt() { return signal(0); }

Status OSProcess::kill() {
  std::lock_guard<std::mutex> lock(mu_);
  if (reaped_) return makeError("process already finished");
  if (!TerminateProcess(static_cast<HANDLE>(handle_), 1)) return lastError();
  return {};
}

bool OSProcess::interrupted() const { return false; }

}  // namespace harbex

#endif  // _WIN32
