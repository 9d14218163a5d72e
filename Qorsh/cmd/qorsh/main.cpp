// The program entry: wires the operating-system host to one shell and runs
// it in one of four ways (/C, a batch file, /K, or the prompt).
#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Harbex/buildinfo/buildinfo.h"
#include "Harbex/buildinfo/version.h"
#include "Harbex/osfiles.h"
#include "Harbex/osprocs.h"
#include "Harbex/term/fullscreen.h"
#include "Harbex/term/keys.h"
#ifdef _WIN32
#include "Harbex/win.h"
#include "Harbex/winpath.h"
#endif
#include "Qorsh/args.h"
#include "Qorsh/batchrun.h"
#include "Qorsh/check.h"
#include "Qorsh/drives.h"
#include "Qorsh/prompt.h"
#include "Qorsh/shell.h"
#include "Qorsh/startup.h"
#include "Qorsh/text.h"
#include "Qorsh/winenv.h"

namespace qorsh {
namespace {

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

// The process environment; PATH is in shell form already.
std::vector<std::string> startEnv(std::vector<std::string> env, const Drives&, const std::string&) {
  return env;
}

// The raw text after the first /C or /K of the command line.
std::optional<std::string> rawAfterSwitch() { return afterSwitch(harbex::narrow(GetCommandLineW())); }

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

// What batch files learn of a Windows session from its variables, read off
// this host.
HostFacts hostFacts(const std::vector<std::string>& env, const std::string& program) {
  auto var = [&env](std::string_view name) -> std::string {
    for (const std::string& entry : env) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
          entry[name.size()] == '=') {
        return entry.substr(name.size() + 1);
      }
    }
    return "";
  };
  HostFacts f;
  f.program = program;
  f.user = var("USER");
  if (f.user.empty()) {
    if (const passwd* pw = getpwuid(getuid())) f.user = pw->pw_name;
  }
  f.home = var("HOME");
  f.tempDir = var("TMPDIR");
  if (f.tempDir.empty() || f.tempDir[0] != '/') f.tempDir = "/tmp";
  // The host's name is the node name uname gives (what gethostname reads).
  utsname u{};
  if (uname(&u) == 0) {
    f.hostName = u.nodename;
    f.machine = u.machine;
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  f.processors = n > 0 ? static_cast<unsigned>(n) : 1;
  return f;
}

// The process environment, with PATH in shell form and the variables of a
// Windows session that it lacks.
std::vector<std::string> startEnv(std::vector<std::string> env, const Drives& drives,
                                  const std::string& program) {
  for (std::string& entry : env) {
    auto eq = entry.find('=');
    if (eq != std::string::npos && upper(entry.substr(0, eq)) == "PATH") {
      entry = entry.substr(0, eq + 1) + shellSearchPath(drives, entry.substr(eq + 1));
    }
  }
  HostFacts facts = hostFacts(env, program);
  return withWindowsEnv(std::move(env), facts, drives);
}

// The command line as one text is not kept on this system.
std::optional<std::string> rawAfterSwitch() { return std::nullopt; }

#endif

// The key terminal of the prompt and PAUSE.
harbex::Result<std::shared_ptr<harbex::term::KeyTerminal>> openKeys() {
  auto keys = harbex::term::openKeys();
  if (!keys) return keys.error();
  return std::shared_ptr<harbex::term::KeyTerminal>(*keys);
}

// The prompt, through the line editor when standard input is a terminal.
void interact(Shell& sh, bool banner) {
  if (harbex::isTerminal(0)) {
    if (auto keys = sh.terminals.keys()) {
      sh.term = *keys;
      runPrompt(sh, banner);
      (void)(*keys)->close();
      sh.term.reset();
      return;
    }
  }
  runPrompt(sh, banner);
}

int run(const std::vector<std::string>& words) {
  std::vector<std::string> problems;
  std::vector<std::string> env = harbex::processEnvironment();
  Drives drives = defaultDrives(env, &problems);
  for (const auto& p : problems) writeAll(2, "qorsh: " + p + "\r\n");
  std::string cwd = startDir(drives);

  auto streams = harbex::stdStreams();
  harbex::Host host;
  host.files = std::make_shared<harbex::OSFiles>();
  host.processes = std::make_shared<harbex::OSProcesses>();
  host.stdinStream = streams.in;
  host.stdoutStream = streams.out;
  host.stderrStream = streams.err;
  host.program = harbex::programPath();
  host.env = startEnv(std::move(env), drives, host.program);
  host.stack = harbex::threadStackRoom;

  const std::string buildVersion = harbex::buildinfo::kBuildVersion;
  Version = buildVersion.starts_with('v') ? buildVersion.substr(1) : buildVersion;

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
    case A::Check:
      return runCheck({words.begin() + static_cast<long>(sw.firstWord), words.end()}, drives, cwd,
                      *host.files, *host.stdoutStream, *host.stderrStream);
    case A::Run:
      break;
  }

  Shell sh = Shell::create(drives, cwd, std::move(host));
  sh.terminals.keys = openKeys;
  sh.terminals.screen = harbex::term::openScreen;
  sh.terminals.question = harbex::openControllingTerminal;
  sh.delayed = sw.delayed;
  installInterruptQuestion(sh);
  interrupts(sh);

  if (sw.command && !sw.keep) {
    if (sw.quiet) sh.echo = false;
    sh.runLine(cmdQuotes(*sw.command, drives, cwd, *sh.host.files));
  } else if (sw.firstWord < words.size()) {
    if (sw.quiet) sh.echo = false;
    // A name that begins with "/" is a host path (what the system passes
    // for a "#!" batch file found on PATH): in shell form it names the same
    // file whatever drive the shell is on.
    std::string name = words[sw.firstWord];
    if (name[0] == '/') name = drives.windowsPath(name);
    // The words arrive without the quotes they were typed with; a word with
    // blanks gets them back, so that it stays one batch parameter. The text
    // they make is %*, and its parameters are split as a CALL's are.
    std::string argText;
    for (size_t i = sw.firstWord + 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (!argText.empty()) argText += ' ';
      argText += w.empty() ? "\"\"" : joinArgs({w});
    }
    // The batch file's last result is the program's status; a file that
    // cannot be read (callBatch reports it) ends the program with 1.
    sh.exitState.endsWithLastResult = true;
    if (!callBatch(sh, name, splitArgs(argText), argText)) sh.exitState.lastResult = 1;
  } else {
    sh.quietInput = sw.quiet;
    bool banner = false;
    if (sw.command) {
      sh.runLine(cmdQuotes(*sw.command, drives, cwd, *sh.host.files));
    } else {
      sh.out("Qorsh [Version " + Version + "]\r\n\r\n");
      banner = true;
    }
    if (!sh.exitState.exited) interact(sh, banner);
  }
  // Linux keeps the low eight bits of it; Windows the whole code.
  return static_cast<int>(sh.exitState.status(sh.errorlevel));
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
  // Commands and lines that run out of memory fail on their own; this is
  // for what start-up itself cannot get.
  try {
    return qorsh::run(words);
  } catch (const std::bad_alloc&) {
    qorsh::writeAll(2, "Not enough memory.\r\n");
    return 1;
  }
}
