/*
 * Builds a command interpreter's state from a host and answers the questions the rest of the
 * interpreter asks of it: variables, numbered streams, drive directories, and whether work must
 * stop. Creation wraps the host's streams in locking writers, loads the environment into the
 * variable map, then records the starting directory under its drive. Output goes through one write
 * path, where a failure becomes an ERRORLEVEL and a message, or ends the shell when stream 1 has
 * lost its reader. Ctrl+C arrives through a flag shared between shells and is turned into stop
 * marks on the running batch files and the command line.
 */
#include "Qorsh/shell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "Harbex/buildinfo/version.h"
#include "Qorsh/batch.h"
#include "Qorsh/text.h"

namespace qorsh {

std::string Version = harbex::buildinfo::kBuildVersion;

// The lock covers a single call, so text that must stay together has to arrive in one write.
harbex::Result<size_t> LockedWriter::write(std::string_view data) {
  std::lock_guard<std::mutex> lock(mu_);
  return w_->write(data);
}

namespace {

bool startsWithDrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && isAsciiLetter(p[0]);
}

std::string driveVarName(char letter) { return std::string{'=', asciiUpper(letter), ':'}; }

}  // namespace

Shell Shell::create(Drives drives, std::string cwd, harbex::Host host) {
  Shell sh;
  sh.host = std::move(host);
  sh.drives = std::move(drives);
  sh.cwd = std::move(cwd);

  std::shared_ptr<harbex::Reader> in = sh.host.stdinStream;
  if (!in) in = std::make_shared<harbex::EmptyReader>();
  // A missing stream gets a discarding writer, since LockedWriter uses its inner writer without a
  // null check.
  auto wrap = [](const std::shared_ptr<harbex::Writer>& w) {
    return std::make_shared<LockedWriter>(w ? w : std::make_shared<harbex::DiscardWriter>());
  };
  auto outW = wrap(sh.host.stdoutStream);
  std::shared_ptr<LockedWriter> errW;
  // When both streams are the same writer they must share one LockedWriter: two wrappers would
  // have two mutexes, and output and errors could mix in the middle of a write.
  if (sh.host.stderrStream && sh.host.stderrStream == sh.host.stdoutStream) {
    errW = outW;
  } else {
    errW = wrap(sh.host.stderrStream);
  }
  sh.fds[0] = std::make_shared<FDesc>(FDesc{in, nullptr});
  sh.fds[1] = std::make_shared<FDesc>(FDesc{nullptr, outW});
  sh.fds[2] = std::make_shared<FDesc>(FDesc{nullptr, errW});

  for (const auto& entry : sh.host.env) {
    // A drive's directory: "=C:=C:\x".
    std::string_view e = entry;
    // The name is the first three characters and the value starts after the second "=". The
    // general split below would drop such an entry, because its first "=" is at position 0.
    if (e.size() >= 4 && e[0] == '=' && startsWithDrive(e.substr(1)) && e[3] == '=') {
      sh.setVar(e.substr(0, 3), entry.substr(4));
      continue;
    }
    auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    sh.setVar(std::string_view(entry).substr(0, eq), entry.substr(eq + 1));
  }
  // Runs after the environment is loaded, so the real starting directory replaces an inherited
  // "=C:" value for the same drive.
  sh.setCwd(sh.cwd);
  if (!sh.storedVar("PROMPT")) sh.setVar("PROMPT", "$P$G");
  if (!sh.storedVar("PATHEXT")) sh.setVar("PATHEXT", ".COM;.EXE;.BAT;.CMD");
  return sh;
}

const EnvVar* Shell::storedVar(std::string_view name) const {
  auto it = vars.find(upper(name));
  return it == vars.end() ? nullptr : &it->second;
}

void Shell::setVar(std::string_view name, std::string value) {
  std::string key = upper(name);
  // Names differing only in case share one entry: setting "Path" and then "PATH" leaves one
  // variable, spelled "PATH".
  if (auto it = vars.find(key); it != vars.end()) {
    it->second.name.assign(name);
    it->second.value = std::move(value);
    return;
  }
  vars.emplace(std::move(key), EnvVar{std::string(name), std::move(value)});
}

void Shell::removeVar(std::string_view name) { vars.erase(upper(name)); }

namespace {

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::tm localNow(long& nanos) {
  auto now = std::chrono::system_clock::now();
  auto secs = std::chrono::system_clock::to_time_t(now);
  // The part of the current second that has passed: 12.345 s since the epoch gives 345000000,
  // which timeText shows as ".34".
  nanos = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                now.time_since_epoch() % std::chrono::seconds(1))
                                .count());
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

std::string dateText() {
  long nanos;
  std::tm tm = localNow(nanos);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %02d/%02d/%04d", kWeekdays[tm.tm_wday % 7], tm.tm_mon + 1,
                tm.tm_mday, tm.tm_year + 1900);
  return buf;
}

std::string timeText() {
  long nanos;
  std::tm tm = localNow(nanos);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2d:%02d:%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(nanos / 10000000));
  return buf;
}

int randomNumber() {
  // One generator per thread, so shells running on different threads need no lock here.
  thread_local std::mt19937 gen{std::random_device{}()};
  return static_cast<int>(gen() % 32768);
}

// The variables answered when none of that name is stored, in name order.
struct DynamicVar {
  std::string_view name;
  std::string (*value)(const Shell& sh);
};
// Keep the names in upper case, as getVar compares them with an upper-cased name, and in order, as
// dynamicVarNames returns them in table order.
constexpr DynamicVar kDynamicVars[] = {
    {"CD", [](const Shell& sh) { return sh.cwd; }},
    {"CMDCMDLINE", [](const Shell&) { return std::string("qorsh"); }},
    {"CMDEXTVERSION", [](const Shell&) { return std::string("2"); }},
    {"DATE", [](const Shell&) { return dateText(); }},
    {"ERRORLEVEL", [](const Shell& sh) { return std::to_string(sh.errorlevel); }},
    {"RANDOM", [](const Shell&) { return std::to_string(randomNumber()); }},
    {"TIME", [](const Shell&) { return timeText(); }},
};

}  // namespace

std::vector<std::string_view> dynamicVarNames() {
  std::vector<std::string_view> names;
  for (const DynamicVar& v : kDynamicVars) names.push_back(v.name);
  return names;
}

std::optional<std::string> Shell::getVar(std::string_view name) const {
  std::string key = upper(name);
  // A stored variable hides the dynamic one of the same name until it is removed.
  if (auto it = vars.find(key); it != vars.end()) return it->second.value;
  for (const DynamicVar& v : kDynamicVars)
    if (key == v.name) return v.value(*this);
  // The last exit code in eight hexadecimal digits, and as the character of
  // that code when it is a printable one. SET never lists them.
  if (key == "=EXITCODE") {
    char buf[16];
    // The cast keeps the low 32 bits, so -1 gives FFFFFFFF and 3 gives 00000003.
    std::snprintf(buf, sizeof buf, "%08X", static_cast<uint32_t>(exitState.exitCode));
    return buf;
  }
  if (key == "=EXITCODEASCII") {
    int64_t c = exitState.exitCode;
    // Code 65 gives "A"; code 10 gives an empty string, which still counts as an answer, unlike
    // nullopt.
    return c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : std::string();
  }
  return std::nullopt;
}

std::vector<std::string> Shell::environ() const {
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [key, v] : vars) out.push_back(v.name + "=" + v.value);
  // The sort sees the stored spelling, not the upper-case key, so "Zoo" comes before "abc".
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<harbex::Writer> Shell::writer(int fd) const {
  auto it = fds.find(fd);
  if (it == fds.end() || !it->second) return nullptr;
  return it->second->w;
}

std::shared_ptr<harbex::Reader> Shell::reader(int fd) const {
  auto it = fds.find(fd);
  if (it == fds.end() || !it->second) return nullptr;
  return it->second->r;
}

bool Shell::write(int fd, std::string_view data) {
  auto w = writer(fd);
  if (!w) return true;
  auto written = w->write(data);
  if (written) return true;
  // This can come back here through errorln, but only once: a failure on stream 2 is not reported
  // further.
  writeFailed(fd, written.error());
  return false;
}

void Shell::writeFailed(int fd, const harbex::Error& error) {
  errorlevel = 1;
  if (fd == 1 && error.is(harbex::ErrKind::BrokenPipe)) {
    for (auto b = batch; b; b = b->parent) b->done = true;
    exitState.code = 1;
    exitState.exited = true;
    return;
  }
  // A failure of stream 2 itself cannot be told there.
  if (fd != 2) errorln(error.message);
}

void Shell::errorln(std::string_view message) {
  // Marks the command as failed without touching the value, so "||" reacts even while ERRORLEVEL
  // is still 0.
  errorlevel.setFailed(true);
  std::string line(message);
  line += "\r\n";
  write(2, line);
}

void Shell::notEnoughMemory() {
  // Written without building a new string: memory is what is short.
  write(2, "Not enough memory.\r\n");
  // The assignment also marks the command as failed, which the bare write above does not do.
  errorlevel = 1;
}

bool Shell::lineStopped() const {
  return exitState.exited || cancelled || (batch && (batch->done || batch->jumped));
}

bool Shell::checkInterrupt() {
  if (cancelled) return true;
  // A plain read first: the flag is almost always clear, and taking the
  // cache line for writing on every batch line and FOR pass is not free.
  if (!interrupted->load(std::memory_order_relaxed)) return false;
  // The exchange lets just one of the shells sharing the flag take a given Ctrl+C. It comes before
  // the policy is asked, so an answer of "go on" uses up that interrupt.
  if (!interrupted->exchange(false)) return false;
  if (batch && batchInterruptPolicy && !batchInterruptPolicy(*this)) return false;
  cancelLine();
  return true;
}

void Shell::cancelLine() {
  for (auto b = batch; b; b = b->parent) b->done = true;
  cancelled = true;
}

harbex::Result<std::string> Shell::hostPath(std::string_view path) const {
  return hostPathOnDrives(drives, path, cwd, [this](char letter) { return driveDir(letter); });
}

void Shell::setCwd(std::string dir) {
  cwd = std::move(dir);
  setDriveDir(cwd);
}

void Shell::setDriveDir(const std::string& dir) {
  // A directory without a drive letter changes no variable.
  if (startsWithDrive(dir)) setVar(driveVarName(dir[0]), dir);
}

std::string Shell::driveDir(char letter) const {
  letter = asciiUpper(letter);
  // The current drive is answered from cwd, so a changed "=C:" variable cannot mislead it.
  if (startsWithDrive(cwd) && asciiUpper(cwd[0]) == letter) return cwd;
  if (const EnvVar* v = storedVar(driveVarName(letter))) {
    // The variable may hold any text, so it counts only when it is a rooted path on the same
    // drive: "=D:" holding "D:tmp" or "C:\x" yields "D:\".
    if (startsWithDrive(v->value) && asciiUpper(v->value[0]) == letter && v->value.size() > 2 &&
        v->value[2] == '\\') {
      return v->value;
    }
  }
  return std::string{letter, ':', '\\'};
}

std::string Shell::fullPath(std::string_view path) const {
  auto hp = hostPath(path);
  // A path that does not translate comes back as typed, so callers such as MORE can still name it
  // in an error message.
  if (!hp) return std::string(path);
  return drives.windowsPath(*hp);
}

}  // namespace qorsh
