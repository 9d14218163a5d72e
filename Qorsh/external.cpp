#include "Qorsh/external.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Harbex/host.h"
#include "Harbex/paths.h"
#include "Harbex/strings.h"
#include "Harbex/wildcard.h"
#include "Qorsh/args.h"
#include "Qorsh/batchrun.h"
#include "Qorsh/cmdword.h"
#include "Qorsh/drives.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

using Clock = std::chrono::system_clock;

// The files of one directory by folded name, the first of each fold in the
// listing's name order.
struct Listing {
  Clock::time_point mtime;
  Clock::time_point taken;
  std::unordered_map<std::string, std::string> files;
};

// Directory listings kept across commands, valid while the directory's
// modification time is unchanged. A listing taken within the resolution of
// that time of the last change is not trusted, since a change in the same
// tick would not show.
class ListingCache {
 public:
  std::shared_ptr<const Listing> get(harbex::Files& files, const std::string& dir) {
    auto st = files.stat(dir);
    if (!st || !st->isDir) return nullptr;
    std::pair<const void*, std::string> key{&files, dir};
    if (st->modTime) {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = map_.find(key);
      if (it != map_.end() && it->second->mtime == *st->modTime &&
          it->second->taken - it->second->mtime > kSettled) {
        return it->second;
      }
    }
    auto entries = files.readDir(dir);
    if (!entries) return nullptr;
    auto listing = std::make_shared<Listing>();
    listing->taken = Clock::now();
    for (const auto& e : *entries) {
      if (!e.isDir) listing->files.emplace(foldKey(e.name), e.name);
    }
    if (st->modTime) {
      listing->mtime = *st->modTime;
      std::lock_guard<std::mutex> lock(mu_);
      if (map_.size() >= kMaxDirs) map_.clear();
      map_[key] = listing;
    }
    return listing;
  }

 private:
  static constexpr auto kSettled = std::chrono::seconds(2);
  static constexpr size_t kMaxDirs = 256;
  std::mutex mu_;
  std::map<std::pair<const void*, std::string>, std::shared_ptr<const Listing>> map_;
};

ListingCache& listingCache() {
  static ListingCache cache;
  return cache;
}

// One search: each directory is listed at most once.
class Search {
 public:
  explicit Search(const Shell& sh) : sh_(sh) {}

  std::optional<std::string> findIgnoringCase(const std::string& hostPath) {
    auto& files = *sh_.host.files;
    if (auto st = files.stat(hostPath)) {
      if (st->isDir) return std::nullopt;
      return hostPath;
    }
    size_t slash = hostPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : cleanPath(hostPath.substr(0, slash + 1));
    std::string_view name = std::string_view(hostPath).substr(slash + 1);
    if (name.empty()) return std::nullopt;
    auto listing = listingOf(dir);
    if (!listing) return std::nullopt;
    auto it = listing->files.find(foldKey(name));
    if (it == listing->files.end()) return std::nullopt;
    return harbex::joinPath(dir, it->second);
  }

 private:
  std::shared_ptr<const Listing> listingOf(const std::string& dir) {
    auto it = seen_.find(dir);
    if (it != seen_.end()) return it->second;
    auto listing = listingCache().get(*sh_.host.files, dir);
    seen_[dir] = listing;
    return listing;
  }

  const Shell& sh_;
  std::map<std::string, std::shared_ptr<const Listing>> seen_;
};

bool isBatchName(std::string_view hostPath) {
  size_t slash = hostPath.rfind('/');
  size_t dot = hostPath.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return false;
  }
  std::string ext = upper(hostPath.substr(dot));
  return ext == ".BAT" || ext == ".CMD";
}

#ifndef _WIN32
std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

bool hasMappedDrive(const Shell& sh, std::string_view w) {
  return w.size() >= 3 && isAsciiLetter(w[0]) && w[1] == ':' && (w[2] == '\\' || w[2] == '/') &&
         sh.drives.find(asciiUpper(w[0])) != nullptr;
}

// The names an unquoted wildcard word stands for, or nothing.
std::vector<std::string> expandWildcard(const Shell& sh, const std::string& word) {
  auto pattern = sh.hostPath(word);
  if (!pattern) return {};
  if (!sh.host.files) return {};
  auto names = harbex::matchFiles(*sh.host.files, *pattern, false);
  auto dirs = harbex::matchFiles(*sh.host.files, *pattern, true);
  names.insert(names.end(), dirs.begin(), dirs.end());
  if (names.empty()) return {};
  // Names in host form: a drive-letter pattern gives full host paths; any
  // other keeps its directory part as typed, with slashes for backslashes
  // (rt\*.txt gives rt/top.txt), as the program reads it from the current
  // directory.
  if (!hasMappedDrive(sh, word)) {
    size_t sep = word.find_last_of("/\\");
    std::string prefix = sep == std::string::npos ? "" : slashed(word.substr(0, sep + 1));
    for (auto& n : names) n = prefix + harbex::baseName(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A word with backslashes that, with slashes for them, names an existing
// file or directory as the program will look it up (from the current
// directory when relative): that form, so that rt\top.txt reaches the
// program as rt/top.txt. Nothing for any other word.
std::optional<std::string> existingSlashForm(const Shell& sh, const std::string& word) {
  if (word.find('\\') == std::string::npos || !sh.host.files) return std::nullopt;
  std::string form = slashed(word);
  std::string host = form;
  if (form[0] != '/') {
    auto dir = sh.hostPath(sh.cwd);
    if (!dir) return std::nullopt;
    host = harbex::joinPath(*dir, form);
  }
  if (!sh.host.files->stat(host)) return std::nullopt;
  return form;
}
#endif

// Whether a program's name is a host path already: on POSIX, one that
// begins with "/" (/usr/bin/make), whatever drive the shell is on.
bool isHostName(std::string_view name) {
#ifdef _WIN32
  return false;
#else
  return !name.empty() && name[0] == '/';
#endif
}

}  // namespace

std::optional<std::string> findIgnoringCase(const Shell& sh, const std::string& hostPath) {
  return Search(sh).findIgnoringCase(hostPath);
}

std::vector<std::string> programExtensions(const Shell& sh) {
  std::string pathext = sh.getVar("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  std::vector<std::string> exts;
  for (auto ext : harbex::splitOn(pathext, ';')) exts.emplace_back(ext);
  return exts;
}

std::vector<std::string> programDirs(const Shell& sh) {
  std::vector<std::string> dirs{"."};
  if (auto path = sh.getVar("PATH")) {
    for (auto piece : harbex::splitOn(*path, ';')) {
      std::string d(trimQuotes(piece));
      if (!d.empty()) dirs.push_back(std::move(d));
    }
  }
  return dirs;
}

FoundProgram findProgram(const Shell& sh, std::string_view name) {
  FoundProgram none;
  if (name.empty() || !sh.host.files) return none;
  size_t sep = name.find_last_of("/\\");
  bool hasExt = name.find('.', sep == std::string_view::npos ? 0 : sep + 1) != name.npos;
  const std::string kMarker = "\x01";
  std::vector<std::string> exts{""};
  if (!hasExt) {
    exts = programExtensions(sh);
    exts.push_back(kMarker);
  }
  std::vector<std::string> dirs{""};
  if (name.find_first_of("\\/:") == std::string_view::npos) dirs = programDirs(sh);

  Search search(sh);
  for (const auto& dir : dirs) {
    for (const auto& ext : exts) {
      bool marker = ext == kMarker;
      std::string cand(name);
      if (!marker) cand += ext;
      if (!dir.empty()) {
        std::string_view d = dir;
        if (d.back() == '\\') d.remove_suffix(1);
        cand = std::string(d) + "\\" + cand;
      }
      auto host = isHostName(name) ? cleanPath(cand) : sh.hostPath(cand);
      if (!host) continue;
      if (marker) {
        auto st = sh.host.files->stat(*host);
        if (st && !st->isDir && st->isRegular() && (st->mode & harbex::kModeExec) != 0) {
          return FoundProgram{sh.drives.windowsPath(*host), *host, false};
        }
        continue;
      }
      if (auto found = search.findIgnoringCase(*host)) {
        return FoundProgram{sh.drives.windowsPath(*found), *found, isBatchName(*found)};
      }
    }
  }
  return none;
}

std::vector<std::string> programArgs(const Shell& sh, std::string_view text) {
#ifdef _WIN32
  return unquoteArgs(splitArgs(text));
#else
  std::vector<std::string> out;
  for (auto& word : splitAtBlanks(text)) {
    bool quoted = word.find('"') != std::string::npos;
    if (quoted) word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
    if (!quoted && word[0] != '/' && harbex::hasWildcard(word)) {
      auto names = expandWildcard(sh, word);
      if (!names.empty()) {
        out.insert(out.end(), names.begin(), names.end());
        continue;
      }
    }
    if (hasMappedDrive(sh, word)) {
      if (auto host = sh.hostPath(word)) word = *host;
    } else if (!quoted) {
      if (auto form = existingSlashForm(sh, word)) word = std::move(*form);
    }
    out.push_back(std::move(word));
  }
  return out;
#endif
}

std::vector<std::string> childEnviron(const Shell& sh) {
#ifdef _WIN32
  // PATH is in the system's form already and goes to the child as it is.
  return sh.environ();
#else
  std::vector<std::string> env;
  for (auto& entry : sh.environ()) {
    if (upper(std::string_view(entry).substr(0, entry.find('='))) != "PATH") {
      env.push_back(std::move(entry));
    }
  }
  if (const EnvVar* path = sh.storedVar("PATH")) {
    env.push_back("PATH=" + hostSearchPath(sh.drives, path->value, sh.cwd));
    std::sort(env.begin(), env.end());
  }
  return env;
#endif
}

void runExternal(Shell& sh, std::string_view word, std::string_view args) {
  // Quotes may stand anywhere in the word: "%JAVA_HOME%"\bin\java,
  // /opt/"my tools"/run.
  std::string name(word);
  std::erase(name, '"');
  FoundProgram prog = findProgram(sh, name);
  if (prog.found() && prog.isBatch) {
    // Started without CALL: inside a batch it takes the caller's place.
    runBatchFile(sh, prog.path, splitArgs(args), std::string(argumentText(args)));
    return;
  }
  if (!prog.found() || !sh.host.processes) {
    sh.errorln("'" + name +
               "' is not recognized as an internal or external command,\r\n"
               "operable program or batch file.");
    sh.errorlevel = 9009;
    sh.exitState.lastResult = sh.errorlevel;
    return;
  }

  harbex::Cmd cmd;
  cmd.path = prog.hostPath;
  cmd.args.push_back(name);
  for (auto& a : programArgs(sh, args)) cmd.args.push_back(std::move(a));
  // A Windows program splits its command line itself: it gets the text as
  // written, so that --key=value, /p:x=y and escaped quotes arrive whole,
  // without the blanks a redirection at the end left behind. What follows
  // the word at once ("tool/?") is set apart by a blank, as the program
  // would otherwise take it for part of its own name.
  std::string_view after = trimRightBlanks(args);
  cmd.commandLine = std::string(word);
  if (!after.empty() && after[0] != ' ' && after[0] != '\t') *cmd.commandLine += ' ';
  *cmd.commandLine += after;
  if (auto dir = sh.hostPath(sh.cwd)) cmd.dir = *dir;
  cmd.env = childEnviron(sh);
  cmd.stdinStream = sh.reader(0);
  if (!cmd.stdinStream) cmd.stdinStream = std::make_shared<harbex::EmptyReader>();
  cmd.stdoutStream = sh.writer(1);
  if (!cmd.stdoutStream) cmd.stdoutStream = std::make_shared<harbex::DiscardWriter>();
  cmd.stderrStream = sh.writer(2);
  if (!cmd.stderrStream) cmd.stderrStream = std::make_shared<harbex::DiscardWriter>();

  auto proc = sh.host.processes->start(std::move(cmd));
  if (!proc) {
    sh.errorln(proc.error().message);
    sh.errorlevel = 1;
  } else {
    auto code = (*proc)->wait();
    // A wait that fails says nothing of how the program did: not success.
    sh.errorlevel = code ? *code : 1;
  }
  sh.exitState.lastResult = sh.errorlevel;
  sh.exitState.exitCode = sh.errorlevel;
}

}  // namespace qorsh
