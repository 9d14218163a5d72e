// The program entry: wires the operating-system host to one shell and runs
// it in one of four ways (/C, a batch file, /K, or the prompt).
#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/buildinfo/buildinfo.h"
#include "Harbex/osfiles.h"
#include "Harbex/osprocs.h"
#include "Harbex/term/fullscreen.h"
#include "Harbex/term/keys.h"
#ifdef _WIN32
#include "Harbex/win.h"
#include "Harbex/winpath.h"
#endif
#include "Qorsh/batchrun.h"
#include "Qorsh/drives.h"
#include "Qorsh/prompt.h"
#include "Qorsh/shell.h"
#include "Qorsh/startup.h"
#include "Qorsh/text.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace qorsh {
namespace {

const char* const buildVersion = "0.1.0.1818";
const char* const productName = "qorsh";

// Ctrl+C sets the shell's interrupted flag (shared with its sub-shells), and
// ends a read of the terminal or of standard input that waits for a person.
void interrupts(Shell& sh) { harbex::catchInterrupts(sh.interrupted.get()); }

void writeAll(int fd, const std::string& text) {
  harbex::OSFile f(fd, false);
  (void)f.write(text);
}

#ifdef _WIN32

// The working directory in shell form; a failure to read it is ignored.
std::string startDir(const Drives& drives) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n);
  }
  return drives.windowsPath(harbex::windowsShellPath(harbex::narrow(buf)));
}

// The process environment; PATH is in shell form already. The entries whose
// name begins with "=" (the system's per-drive directories) are left out.
std::vector<std::string> startEnv(const Drives&) {
  std::vector<std::string> env;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return env;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
    if (*e != L'=') env.push_back(harbex::narrow(e));
  }
  FreeEnvironmentStringsW(block);
  return env;
}

// The process's command line as the system holds it.
std::string cmdLine() { return harbex::narrow(GetCommandLineW()); }

// The raw text after the first /C or /K of the command line.
std::optional<std::string> rawAfterSwitch() { return afterSwitch(cmdLine()); }

// The argument words, split by the system's rules, in UTF-8.
std::vector<std::string> argumentWords() {
  std::vector<std::string> words;
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv) return words;
  for (int i = 1; i < n; ++i) words.push_back(harbex::narrow(argv[i]));
  LocalFree(argv);
  return words;
}

#else

// The working directory in shell form; C:\ when it cannot be read.
std::string startDir(const Drives& drives) {
  std::string buf(4096, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) {
      writeAll(2, std::string("qorsh: cannot read the working directory: ") +
                      std::strerror(errno) + "; starting in C:\\\r\n");
      return "C:\\";
    }
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return drives.windowsPath(buf);
}

// The process environment, with PATH in shell form.
std::vector<std::string> startEnv(const Drives& drives) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos && upper(entry.substr(0, eq)) == "PATH") {
      entry = entry.substr(0, eq + 1) + shellSearchPath(drives, entry.substr(eq + 1));
    }
    env.push_back(std::move(entry));
  }
  return env;
}

// The command line as one text is not kept on this system.
std::optional<std::string> rawAfterSwitch() { return std::nullopt; }

#endif

int exitStatus(int64_t code) { return static_cast<int>(code); }

int run(const std::vector<std::string>& words) {
  std::vector<std::string> problems;
  Drives drives = defaultDrives(&problems);
  for (const auto& p : problems) writeAll(2, "qorsh: " + p + "\r\n");
  std::string cwd = startDir(drives);

  auto streams = harbex::stdStreams();
  harbex::Host host;
  host.files = std::make_shared<harbex::OSFiles>();
  host.processes = std::make_shared<harbex::OSProcesses>();
  host.screen = harbex::term::openScreen;
  host.stdinStream = streams.in;
  host.stdoutStream = streams.out;
  host.stderrStream = streams.err;
  host.env = startEnv(drives);
  host.questionTerminal = harbex::openControllingTerminal;
  host.program = harbex::programPath();

  std::string version = buildVersion;
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  Version = version;

  StartupSwitches sw = scanSwitches(words, rawAfterSwitch(), [&host](const std::string& path) {
    auto info = host.files->stat(path);
    return info && !info->isDir;
  });
  using A = StartupSwitches::Action;
  switch (sw.action) {
    case A::Version:
      writeAll(1, harbex::buildinfo::readInfo(productName, buildVersion).line() + "\n");
      return 0;
    case A::VerboseVersion:
      writeAll(1, harbex::buildinfo::readInfo(productName, buildVersion).verbose());
      return 0;
    case A::Usage:
      writeAll(1, kUsageText);
      return 0;
    case A::Invalid:
      writeAll(2, "Invalid switch - " + sw.invalid + "\r\n");
      return 1;
    case A::Run:
      break;
  }

  Shell sh = Shell::create(drives, cwd, host);
  sh.delayed = sw.delayed;
  interrupts(sh);

  if (sw.command && !sw.keep) {
    if (sw.quiet) sh.echo = false;
    return exitStatus(sh.runLine(cmdQuotes(*sw.command, drives, cwd, *host.files)));
  }
  if (sw.firstWord < words.size()) {
    if (sw.quiet) sh.echo = false;
    // A name that begins with "/" is a host path (what the system passes
    // for a "#!" batch file found on PATH): in shell form it names the same
    // file whatever drive the shell is on.
    std::string name = words[sw.firstWord];
    if (name[0] == '/') name = drives.windowsPath(name);
    // The words arrive without the quotes they were typed with; a word with
    // blanks gets them back, so that it stays one batch parameter.
    std::vector<std::string> args;
    for (size_t i = sw.firstWord + 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      args.push_back(w.empty() ? "\"\"" : joinArgs({w}));
    }
    // A file that cannot be read is reported by callBatch; the program then
    // ends with 1, not with the untouched last-command result 0.
    auto hp = sh.hostPath(name);
    auto fi = hp ? host.files->stat(*hp) : harbex::Result<harbex::FileInfo>(hp.error());
    bool readable = fi && !fi->isDir;
    callBatch(sh, name, args);
    if (!readable) return 1;
    if (sh.exited) return exitStatus(sh.exitCode);
    if (sh.exitB) return exitStatus(sh.errorlevel);
    return exitStatus(sh.rc);
  }
  sh.quietInput = sw.quiet;
  bool banner = false;
  if (sw.command) {
    sh.runLine(cmdQuotes(*sw.command, drives, cwd, *host.files));
  } else {
    sh.out("Qorsh [Version " + Version + "]\r\n\r\n");
    banner = true;
  }
  if (sh.exited) return exitStatus(sh.exitCode);
  if (harbex::isTerminal(0)) {
    if (auto keys = harbex::term::openKeys()) {
      sh.term = *keys;
      int64_t rc = runPrompt(sh, banner);
      (void)(*keys)->close();
      sh.term.reset();
      return exitStatus(rc);
    }
  }
  return exitStatus(runPrompt(sh, banner));
}

}  // namespace
}  // namespace qorsh

int main(int argc, char** argv) {
  harbex::openClosedStdStreams();
  harbex::ignoreSigpipe();
#ifdef _WIN32
  (void)argc, (void)argv;
  // Probing the drives must not stop on a dialog for an empty drive.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::vector<std::string> words = qorsh::argumentWords();
#else
  std::vector<std::string> words(argv + 1, argv + argc);
#endif
  return qorsh::run(words);
}
