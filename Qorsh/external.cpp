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
#include "Qorsh/builtins.h"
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
    if (listedWithout(hostPath)) return std::nullopt;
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

  // Whether the path's directory, listed as it is now, has no file of that
  // name in any case: then neither the name nor another case of it needs
  // looking up (most of a search through PATH).
  bool listedWithout(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    std::string_view name = std::string_view(hostPath).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) return false;
    // The candidates of one directory come one after another.
    std::string_view prefix = std::string_view(hostPath).substr(0, slash == std::string::npos ? 0 : slash + 1);
    if (!lastPrefix_ || *lastPrefix_ != prefix) {
      // The directory without the slash at its end, which cleaning would
      // only take off again.
      lastListing_ = listingOf(slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : cleanPath(prefix.substr(0, slash)));
      lastPrefix_ = std::string(prefix);
    }
    return lastListing_ && !lastListing_->files.contains(foldKey(name));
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
  std::optional<std::string> lastPrefix_;
  std::shared_ptr<const Listing> lastListing_;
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

std::string slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

#ifndef _WIN32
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

// Whether a path in host form, relative to the current directory unless it
// begins with "/", names an existing file or directory; with dirOnly, an
// existing directory.
bool existsFromCwd(const Shell& sh, std::string_view form, bool dirOnly = false) {
  if (form.empty() || !sh.host.files) return false;
  std::string host(form);
  if (form[0] != '/') {
    auto dir = sh.hostPath(sh.cwd);
    if (!dir) return false;
    host = harbex::joinPath(*dir, form);
  }
  auto st = sh.host.files->stat(host);
  return st && (!dirOnly || st->isDir);
}

// A word with backslashes that, with slashes for them, names an existing
// file or directory as the program will look it up (from the current
// directory when relative): that form, so that rt\top.txt reaches the
// program as rt/top.txt. Nothing for any other word.
std::optional<std::string> existingSlashForm(const Shell& sh, const std::string& word) {
  if (word.find('\\') == std::string::npos) return std::nullopt;
  std::string form = slashed(word);
  if (!existsFromCwd(sh, form)) return std::nullopt;
  return form;
}

// Whether a path in host form has a parent directory that exists:
// "cmd/dist/dist.exe" when cmd/dist does. A single name has none.
bool parentExists(const Shell& sh, std::string_view form) {
  while (!form.empty() && form.back() == '/') form.remove_suffix(1);
  size_t cut = form.rfind('/');
  if (cut == std::string_view::npos) return false;
  return existsFromCwd(sh, cut == 0 ? "/" : form.substr(0, cut), true);
}

// A relative word with backslashes (cmd\dist\dist.exe) whose parent
// directory exists once they become slashes: that form, for a file the
// program is to make there.
std::optional<std::string> relativeSlashForm(const Shell& sh, const std::string& word) {
  if (word.find('\\') == std::string::npos || word[0] == '\\' || word[0] == '/' ||
      (word.size() >= 2 && word[1] == ':')) {
    return std::nullopt;
  }
  std::string form = slashed(word);
  if (!parentExists(sh, form)) return std::nullopt;
  return form;
}

// One element of a ";" list in host form, when it is a path: in
// drive-letter form on a mapped drive, or in host form or relative and
// either existing (".") or with a parent directory that exists (lib\*), so
// that "/a/p;/b/d" of a sed script is no list of paths.
std::optional<std::string> listElementPath(const Shell& sh, std::string_view element) {
  std::string el(element);
  if (hasMappedDrive(sh, el)) {
    auto host = sh.hostPath(el);
    if (!host) return std::nullopt;
    return *host;
  }
  std::string form = slashed(el);
  if (existsFromCwd(sh, form)) return form;
  if (el[0] != '\\' && (el.size() < 2 || el[1] != ':') && parentExists(sh, form)) return form;
  return std::nullopt;
}

// A ";" list whose every element is a path, as a ":" list in host form
// ("C:\a.jar;C:\b\*" gives "/a.jar:/b/*"); empty elements are dropped.
// Nothing when some element is not a path.
std::optional<std::string> hostPathList(const Shell& sh, std::string_view text) {
  if (text.find(';') == std::string_view::npos) return std::nullopt;
  std::string out;
  bool any = false;
  for (std::string_view element : harbex::splitOn(text, ';')) {
    if (element.empty()) continue;
    auto path = listElementPath(sh, element);
    if (!path) return std::nullopt;
    if (any) out += ':';
    out += *path;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

// Where the value of a word begins, for a path given as one: after its last
// "=" (-Dmaven.home=C:\opt), and after "file:" there or at its start. Zero
// when the word has neither.
size_t valueStart(std::string_view word) {
  size_t eq = word.rfind('=');
  size_t start = eq == std::string_view::npos ? 0 : eq + 1;
  std::string_view rest = word.substr(start);
  if (startsWithFold(rest, "file:")) start += 5;
  return start;
}

// One argument of a program in the form a Linux program reads: the path
// rules of programArgs.
std::string programArg(const Shell& sh, std::string word, bool quoted) {
  if (word.empty()) return word;
  // A drive-letter path, or a list of them; a list with something else in
  // it is left alone.
  auto asPath = [&sh](std::string_view text) -> std::optional<std::string> {
    if (text.find(';') != std::string_view::npos) return hostPathList(sh, text);
    if (!hasMappedDrive(sh, text)) return std::nullopt;
    auto host = sh.hostPath(text);
    if (!host) return std::nullopt;
    return std::move(*host);
  };
  if (auto host = asPath(word)) return *host;
  if (hasMappedDrive(sh, word)) return word;
  if (size_t start = valueStart(word); start > 0 && start < word.size()) {
    if (auto host = asPath(std::string_view(word).substr(start))) {
      return word.substr(0, start) + *host;
    }
  }
  if (!quoted || word[0] == '/') {
    if (auto form = existingSlashForm(sh, word)) return *form;
  }
  if (!quoted) {
    if (auto form = relativeSlashForm(sh, word)) return *form;
  }
  return word;
}

// Whether dir is the folder of Windows' own programs as a script names it:
// System32 under %SystemRoot%, %windir% or C:\Windows.
bool isSystemFolder(const Shell& sh, std::string_view dir) {
  auto host = sh.hostPath(dir);
  if (!host) return false;
  std::vector<std::string> roots{"C:\\Windows"};
  for (const char* var : {"SystemRoot", "windir"}) {
    if (auto v = sh.getVar(var)) roots.push_back(*v);
  }
  for (const auto& root : roots) {
    auto sys = sh.hostPath(root + "\\System32");
    if (sys && equalFold(*sys, *host)) return true;
  }
  return false;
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

namespace {

// Whether a directory of PATH translates to the same host path whatever
// the other drives' current directories are: all but "D:dir" and "D:".
bool fixedDir(std::string_view d) {
  return !(d.size() >= 2 && d[1] == ':' && isAsciiLetter(d[0]) &&
           (d.size() == 2 || (d[2] != '\\' && d[2] != '/')));
}

// The host directory a PATH directory stands for, as "dir\\" translates.
harbex::Result<std::string> hostDirOf(const Shell& sh, std::string_view d) {
  if (!d.empty() && d.back() == '\\') d.remove_suffix(1);
  return sh.hostPath(std::string(d) + "\\");
}

const PathMemo& pathMemo(const Shell& sh) {
  const EnvVar* var = sh.storedVar("PATH");
  PathMemo& m = sh.pathMemo;
  if (m.valid && m.path.has_value() == (var != nullptr) && (!var || *m.path == var->value) &&
      m.cwd == sh.cwd && m.drives == sh.drives.map()) {
    return m;
  }
  m = PathMemo{};
  if (var) m.path = var->value;
  m.cwd = sh.cwd;
  m.drives = sh.drives.map();
  for (auto& d : programDirs(sh)) {
    PathMemo::Dir dir{std::move(d), false, std::nullopt};
    if (fixedDir(dir.dir)) {
      dir.known = true;
      if (auto host = hostDirOf(sh, dir.dir)) dir.host = std::move(*host);
    }
    m.dirs.push_back(std::move(dir));
  }
  if (var) m.hostPath = hostSearchPath(sh.drives, var->value, sh.cwd);
  m.valid = true;
  return m;
}

// The search of findProgram for the name as it is typed; with stemOnly, for
// the name alone as an executable file, ignoring case.
FoundProgram searchProgram(const Shell& sh, std::string_view name, bool stemOnly) {
  FoundProgram none;
  if (name.empty() || !sh.host.files) return none;
  size_t sep = name.find_last_of("/\\");
  bool hasExt = name.find('.', sep == std::string_view::npos ? 0 : sep + 1) != name.npos;
  const std::string kMarker = "\x01";
  std::vector<std::string> exts{""};
  if (!hasExt && !stemOnly) {
    exts = programExtensions(sh);
    exts.push_back(kMarker);
  }
  static const std::vector<PathMemo::Dir> kNoDir{{"", true, std::nullopt}};
  const std::vector<PathMemo::Dir>& dirs =
      name.find_first_of("\\/:") == std::string_view::npos ? pathMemo(sh).dirs : kNoDir;

  // A name that is one plain component (with each extension) is joined to
  // the directory's host path, translated once per directory: the same path
  // that translating the whole of "dir\\name" gives.
  auto plain = [](std::string_view n) {
    return !n.empty() && n != "." && n != ".." && n.find_first_of("\\/:") == std::string_view::npos;
  };
  bool joinable = !isHostName(name) && plain(name);
  for (const auto& ext : exts) joinable = joinable && (ext == kMarker || plain(ext) || ext.empty());
  Search search(sh);
  for (const auto& [dir, known, knownHost] : dirs) {
    harbex::Result<std::string> hostDir = harbex::makeError("");
    if (joinable && !dir.empty()) {
      if (known) {
        if (!knownHost) continue;
        hostDir = *knownHost;
      } else {
        hostDir = hostDirOf(sh, dir);
        if (!hostDir) continue;
      }
    }
    for (const auto& ext : exts) {
      bool marker = ext == kMarker;
      std::string cand(name);
      if (!marker) cand += ext;
      harbex::Result<std::string> host = harbex::makeError("");
      if (hostDir) {
        host = harbex::joinPath(*hostDir, cand);
      } else {
        if (!dir.empty()) {
          std::string_view d = dir;
          if (d.back() == '\\') d.remove_suffix(1);
          cand = std::string(d) + "\\" + cand;
        }
        // A host path keeps its own root, and the backslashes a script
        // joined onto it (/usr/lib/jvm/x\bin\java) are separators.
        host = isHostName(name) ? cleanPath(slashed(cand)) : sh.hostPath(cand);
      }
      if (!host) continue;
      if (marker) {
        if (search.listedWithout(*host)) continue;
        if (isExecutableFile(sh, *host)) {
          return FoundProgram{sh.drives.windowsPath(*host), *host, false};
        }
        continue;
      }
      if (auto found = search.findIgnoringCase(*host)) {
        if (stemOnly && !isExecutableFile(sh, *found)) continue;
        bool batch = !stemOnly && isBatchName(*found);
        return FoundProgram{sh.drives.windowsPath(*found), *found, batch};
      }
    }
  }
  return none;
}

}  // namespace

std::optional<std::string> withoutProgramExtension(std::string_view name) {
#ifdef _WIN32
  (void)name;
  return std::nullopt;
#else
  size_t sep = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep) ||
      dot == (sep == std::string_view::npos ? 0 : sep + 1)) {
    return std::nullopt;
  }
  std::string ext = upper(name.substr(dot));
  if (ext != ".EXE" && ext != ".COM") return std::nullopt;
  return std::string(name.substr(0, dot));
#endif
}

bool isExecutableFile(const Shell& sh, const std::string& hostPath) {
  if (!sh.host.files) return false;
  auto st = sh.host.files->stat(hostPath);
  return st && !st->isDir && st->isRegular() && (st->mode & harbex::kModeExec) != 0;
}

FoundProgram findProgram(const Shell& sh, std::string_view name) {
  FoundProgram prog = searchProgram(sh, name, false);
  if (!prog.found()) {
    // A Windows program's name (java.exe) finds the Linux program (java).
    if (auto stem = withoutProgramExtension(name)) {
      prog = searchProgram(sh, *stem, true);
      prog.withoutExtension = prog.found();
    }
  }
  return prog;
}

const Command* builtinOfProgramName(const Shell& sh, std::string_view word) {
#ifdef _WIN32
  (void)sh;
  (void)word;
  return nullptr;
#else
  std::string name(word);
  std::erase(name, '"');
  size_t sep = name.find_last_of("/\\");
  std::string_view base = std::string_view(name).substr(sep == std::string::npos ? 0 : sep + 1);
  auto stem = withoutProgramExtension(base);
  if (!stem) return nullptr;
  const Command* c = findCommand(upper(*stem));
  if (!c || !c->handler || (c->flags & kInternalName) != 0) return nullptr;
  if (sep != std::string::npos && !isSystemFolder(sh, name.substr(0, sep))) return nullptr;
  if (searchProgram(sh, name, false).found()) return nullptr;
  return c;
#endif
}

std::vector<std::string> programArgs(const Shell& sh, std::string_view text) {
#ifdef _WIN32
  return unquoteArgs(splitArgs(text));
#else
  std::vector<std::string> out;
  for (auto& [word, quoted] : splitCommandLine(text)) {
    if (!quoted && word[0] != '/' && harbex::hasWildcard(word)) {
      auto names = expandWildcard(sh, word);
      if (!names.empty()) {
        out.insert(out.end(), names.begin(), names.end());
        continue;
      }
    }
    out.push_back(programArg(sh, std::move(word), quoted));
  }
  return out;
#endif
}

std::vector<std::string> childEnviron(const Shell& sh) {
#ifdef _WIN32
  // PATH is in the system's form already and goes to the child as it is.
  return sh.environ();
#else
  // The stored variables as environ() has them (sorted by byte order), PATH
  // in host form.
  std::vector<std::string> env;
  env.reserve(sh.vars.size());
  for (const auto& [key, v] : sh.vars) {
    if (key == "PATH") continue;
    std::string& entry = env.emplace_back();
    entry.reserve(v.name.size() + 1 + v.value.size());
    entry.append(v.name).append("=").append(v.value);
  }
  if (sh.storedVar("PATH")) env.push_back("PATH=" + pathMemo(sh).hostPath);
  std::sort(env.begin(), env.end());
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
  // The program's own name as a Linux program expects it, for those that
  // go by it: java for java.exe, /opt/x/bin/tool for /opt/x\bin\tool.
  std::string argv0 = name;
  if (prog.withoutExtension) argv0 = *withoutProgramExtension(argv0);
  if (isHostName(argv0)) argv0 = slashed(std::move(argv0));
  cmd.args.push_back(std::move(argv0));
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
