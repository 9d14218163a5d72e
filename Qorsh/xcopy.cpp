// XCOPY: copies files and directory trees, with questions, filters and the
// classic exit codes (0 done, 1 nothing found, 2 stopped at a question, 4
// wrong use, 5 a copy failed).
#include "Qorsh/xcopy.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <set>
#include <unordered_set>

#include "Harbex/localtime.h"
#include "Harbex/safewrite.h"
#include "Harbex/strings.h"
#include "Qorsh/builtins.h"
#include "Qorsh/drives.h"
#include "Qorsh/fileops.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

using harbex::ErrKind;
using harbex::Files;
using harbex::Status;

// Reads month-day-year, as in 3-15-2024; the year needs exactly four digits. Whether the parts
// make a real date is left to secondsOfLocal(), whose refusal also ends as nullopt.
std::optional<harbex::Time> parseXcopyDate(std::string_view text) {
  auto parts = harbex::splitOn(text, '-');
  if (parts.size() != 3 || parts[2].size() != 4) return std::nullopt;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    auto p = parts[static_cast<size_t>(i)];
    // At most nine digits, so the value fits an int (999999999 at the most) and from_chars cannot
    // overflow, which lets its result go unchecked.
    if (p.empty() || p.size() > 9 || !std::all_of(p.begin(), p.end(), isDigit)) return std::nullopt;
    std::from_chars(p.data(), p.data() + p.size(), v[i]);
  }
  harbex::LocalTime local;
  local.month = v[0];
  local.day = v[1];
  local.year = v[2];
  auto secs = harbex::secondsOfLocal(local);
  if (!secs) return std::nullopt;
  return harbex::timeOfParts(*secs, 0);
}

XcopyArgs parseXcopy(std::string_view args) { return parseXcopy(args, SwitchRules{}); }

// Stops at the first bad switch with error set; operands are filled in before that, so the caller
// can still look at them. Letters may be run together, as SE for /S and /E, and seen spans all the
// switches, so a repeated letter is an error even when the two stand apart.
XcopyArgs parseXcopy(std::string_view args, const SwitchRules& rules) {
  XcopyArgs r;
  SwitchArgs a(args, rules);
  r.operands = a.operands();
  XcopyOptions& o = r.options;
  std::set<char> seen;
  for (const auto& sw : a.switches()) {
    const std::string& up = sw.upper;
    if (up == "-Y") {
      o.noY = true;
    } else if (up == "COMPRESS") {
    } else if (up.rfind("EXCLUDE:", 0) == 0) {
      // Cut from the typed text to keep the case of file names, which can matter on the host; the
      // prefix is 8 characters long. a+b gives two files, and empty pieces are dropped.
      for (auto piece : harbex::splitOn(std::string_view(sw.typed).substr(8), '+')) {
        if (!piece.empty()) o.excludeFiles.emplace_back(piece);
      }
    } else if (up == "D:") {
      r.error = "Invalid switch - /" + sw.typed;
      return r;
    } else if (up.rfind("D:", 0) == 0) {
      o.date = parseXcopyDate(std::string_view(up).substr(2));
      if (!o.date) {
        r.error = "Invalid parameter - /" + sw.typed;
        return r;
      }
      o.dNewer = false;
    } else {
      // A non-letter rejects the switch as a whole before a letter of it takes effect: S1 is
      // reported as /S1, whereas the repeated letter in SS is reported alone, as /S.
      for (char c : up) {
        if (c < 'A' || c > 'Z') {
          r.error = "Invalid switch - /" + sw.typed;
          return r;
        }
      }
      for (char c : up) {
        if (!seen.insert(c).second) {
          r.error = std::string("Invalid switch - /") + c;
          return r;
        }
        switch (c) {
          case 'C': o.c = true; break;
          case 'D': o.dNewer = true; break;
          // plan() goes below the top directory only for /S or /T, so /E sets /S as well; its own
          // flag only keeps the empty directories.
          case 'E': o.e = o.s = true; break;
          case 'F': o.f = true; break;
          case 'I': o.i = true; break;
          case 'L': o.l = true; break;
          case 'P': o.p = true; break;
          case 'Q': o.q = true; break;
          case 'S': o.s = true; break;
          case 'T': o.t = true; break;
          case 'U': o.u = true; break;
          case 'W': o.w = true; break;
          case 'Y': o.y = true; break;
          case 'Z': o.z = true; break;
          case 'O': o.o = true; break;
          case 'X': o.x = true; break;
          default: break;  // accepted, no effect here
        }
      }
    }
  }
  // Tested after the loop so that the order of the switches does not matter. biXcopy() uses
  // zConflict to add a count line to this one error.
  if (o.z && (o.o || o.x)) {
    r.error = "The /Z and /O (or /X) options conflict: cannot copy security\r\nin restartable mode.";
    r.zConflict = true;
  }
  return r;
}

namespace {

std::string relJoin(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "/" + name;
}

// What one XCOPY run works with.
class Xcopy {
 public:
  // Works on references to the shell and its files, so host.files must be set. Counts, exclusions
  // and made_ build up during run(), so one object serves one run.
  Xcopy(Shell& sh, XcopyOptions o) : sh_(sh), fs_(*sh.host.files), o_(std::move(o)), out_(sh) {}

  void run(const std::vector<std::string>& operands);

 private:
  // The planned steps below dir: its files (matching pattern) in name order,
  // then each subdirectory followed by its contents. Links are followed;
  // a directory already on the way down (a link loop) is not entered again.
  // The directory is walked by its handle d (a link to a directory is
  // opened by its path), so depth is no limit; one that cannot be read
  // becomes an unreadable step.
  void plan(const std::shared_ptr<harbex::Dir>& d, const std::string& dir, const std::string& pattern,
            const std::string& shown, const std::string& rel, std::vector<XcopyFile>& out,
            std::vector<harbex::FileInfo>& ancestors);
  bool excluded(const std::string& hostPath) const;
  // Asks until one of letters (or any byte when empty) is typed; null when
  // the input ran out twice.
  std::optional<char> ask(std::string_view question, std::string_view letters,
                          std::string_view atEnd);
  void mkdirAll(const std::string& path);
  void countLine() {
    out_.add(std::to_string(copied_) + " File(s) copied\r\n");
    out_.flush();
  }
  // Buffered output is written out first, so that names already listed come before the message.
  // withCount adds how many files were copied up to then.
  void fail(std::string_view message, int level, bool withCount) {
    out_.flush();
    sh_.errorln(message);
    sh_.errorlevel = level;
    if (withCount) countLine();
  }
  bool isCyclic(const std::string& srcDir, const std::string& dest);
  // Returns false when the run must end.
  bool copyStep(const XcopyFile& step, const std::string& target, bool& overwriteAll);

  Shell& sh_;
  Files& fs_;
  XcopyOptions o_;
  OutputBuffer out_;
  std::vector<std::string> exclusions_;
  // Directories mkdirAll() has dealt with, so that later files going there cost no stat.
  std::unordered_set<std::string> made_;
  int copied_ = 0;
  bool failed_ = false;
};

void Xcopy::plan(const std::shared_ptr<harbex::Dir>& d, const std::string& dir,
                 const std::string& pattern, const std::string& shown, const std::string& rel,
                 std::vector<XcopyFile>& out, std::vector<harbex::FileInfo>& ancestors) {
  auto entries = d->entries();
  if (!entries) {
    out.push_back({dir, shown, rel, false, true});
    return;
  }
  struct Entry {
    std::string key, name;
    bool isDir;
    bool link = false;
  };
  std::vector<Entry> list;
  for (const auto& e : *entries) {
    bool isDir = e.isDir;
    // Of what is neither a directory nor a link, only regular files stay, so no copy is attempted
    // from a pipe or socket. A link counts as what it points to, and a dangling one is dropped.
    bool keep = isDir || (e.type & harbex::kModeType) == 0;
    if (e.type & harbex::kModeSymlink) {
      auto target = d->stat(e.name, true);
      keep = target && (target->isDir || target->isRegular());
      isDir = keep && target->isDir;
    }
    if (keep) list.push_back({lower(e.name), e.name, isDir, (e.type & harbex::kModeSymlink) != 0});
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  const std::string want = lower(pattern);
  for (const auto& e : list) {
    // The pattern picks files only; subdirectories are entered whatever their names, so *.txt can
    // find matches at every level.
    if (e.isDir || !wildMatch(want, e.key)) continue;
    std::string src = joinPath(dir, e.name);
    if (!excluded(src)) out.push_back({src, shown + e.name, relJoin(rel, e.name), false});
  }
  if (!o_.s && !o_.t) return;
  for (const auto& e : list) {
    if (!e.isDir) continue;
    std::string src = joinPath(dir, e.name);
    auto info = d->stat(e.name, true);
    if (!info) continue;
    // Compared only with the directories above it, not with all seen so far: two links to one
    // directory elsewhere are both copied, while a link back up ends here.
    bool loop = std::any_of(ancestors.begin(), ancestors.end(),
                            [&](const harbex::FileInfo& a) { return harbex::sameFile(a, *info); });
    if (loop) continue;
    // Collected apart first, because whether the directory gets a step depends on what is found
    // below it: without /E one with no matching files leaves no trace. An unreadable one has its
    // own step in sub and so is kept.
    std::vector<XcopyFile> sub;
    const std::string subShown = shown + e.name + "\\";
    auto sd = e.link ? fs_.openDir(src) : d->openDir(e.name);
    if (!sd) {
      sub.push_back({src, subShown, relJoin(rel, e.name), false, true});
    } else {
      ancestors.push_back(*info);
      plan(*sd, src, pattern, subShown, relJoin(rel, e.name), sub, ancestors);
      ancestors.pop_back();
    }
    if (o_.e || !sub.empty()) {
      out.push_back({src, "", relJoin(rel, e.name), true});
      out.insert(out.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
    }
  }
}

bool Xcopy::excluded(const std::string& hostPath) const {
  if (exclusions_.empty()) return false;
  std::string win = lower(sh_.drives.windowsPath(hostPath));
  return std::any_of(exclusions_.begin(), exclusions_.end(),
                     [&](const std::string& x) { return win.find(x) != std::string::npos; });
}

std::optional<char> Xcopy::ask(std::string_view question, std::string_view letters,
                               std::string_view atEnd) {
  auto in = sh_.reader(0);
  bool endedOnce = false;
  for (;;) {
    out_.add(question);
    out_.flush();
    char c = 0;
    // Asks for one byte per question, so that input behind the answer is left for the next one. A
    // missing reader or a read error counts as end of input.
    auto n = in ? in->read(&c, 1) : harbex::Result<size_t>(size_t{0});
    if (!n || *n == 0) {
      if (endedOnce) return std::nullopt;
      endedOnce = true;
      out_.add(atEnd);
      out_.add("\r\n");
      continue;
    }
    out_.add(std::string(1, c) + "\r\n");
    if (letters.empty()) return c;
    char up = asciiUpper(c);
    if (isAsciiLetter(c) && letters.find(up) != std::string_view::npos) return up;
  }
}

// Climbs until it meets a directory that exists, one done before or the root, then creates the
// missing ones on the way back.
void Xcopy::mkdirAll(const std::string& path) {
  if (made_.count(path)) return;
  auto fi = fs_.stat(path);
  if (!(fi && fi->isDir)) {
    std::string parent = dirName(path);
    if (parent != path) mkdirAll(parent);
    (void)fs_.mkdir(path, 0777);
  }
  made_.insert(path);
}

bool Xcopy::isCyclic(const std::string& srcDir, const std::string& dest) {
  auto src = fs_.stat(srcDir);
  std::string s = cleanPath(srcDir), p = cleanPath(dest);
  // By name first: from /a, the target /a/b is inside, but /ab is not, because the character after
  // the common part has to be a slash. The root already ends in one and needs no such test.
  if (p == s || (p.size() > s.size() && p.compare(0, s.size(), s) == 0 &&
                 (s == "/" || p[s.size()] == '/'))) {
    return true;
  }
  if (!src) return false;
  // Then by identity, which finds a target that reaches the source through a link. Parts of dest
  // that do not exist yet are passed over on the way up.
  for (;;) {
    if (auto fi = fs_.stat(p); fi && harbex::sameFile(*fi, *src)) return true;
    std::string parent = dirName(p);
    if (parent == p) return false;
    p = parent;
  }
}

bool Xcopy::copyStep(const XcopyFile& step, const std::string& target, bool& overwriteAll) {
  auto srcInfo = fs_.stat(step.src);
  auto targetInfo = fs_.stat(target);
  // The filters come before the questions, so nobody is asked about a file that would be skipped;
  // true here means go on with the next step.
  if (o_.u && !targetInfo) return true;
  if (o_.date && srcInfo && srcInfo->modTime && *srcInfo->modTime < *o_.date) return true;
  // Equal times do not count as newer. A source with no time counts as the oldest possible, so it
  // is skipped wherever a target exists.
  if (o_.dNewer && targetInfo && srcInfo &&
      !(srcInfo->modTime.value_or(harbex::Time::min()) >
        targetInfo->modTime.value_or(harbex::Time::min()))) {
    return true;
  }
  const std::string shown = o_.u ? sh_.drives.windowsPath(step.src) : step.shown;
  if (o_.p) {
    auto answer = ask(shown + " (Y/N)? ", "YN", "");
    if (!answer) {
      out_.flush();
      sh_.errorlevel = 2;
      return false;
    }
    if (*answer == 'N') return true;
  }
  const bool same = srcInfo && targetInfo && harbex::sameFile(*srcInfo, *targetInfo);
  // A device (NUL) takes the copy without replacing anything.
  const bool device = targetInfo && (targetInfo->mode & harbex::kModeDevice);
  // No question under /L, which writes nothing, nor for a file onto itself, which ends in the
  // error below.
  if (targetInfo && !overwriteAll && !o_.l && !same && !device) {
    auto answer = ask("Overwrite " + sh_.drives.windowsPath(target) + " (Yes/No/All)? ", "YNA", "");
    if (!answer) {
      out_.flush();
      sh_.errorlevel = 2;
      return false;
    }
    if (*answer == 'N') return true;
    if (*answer == 'A') overwriteAll = true;
  }
  if (o_.f) {
    out_.addName(sh_.drives.windowsPath(step.src));
    out_.add(" -> ");
    out_.addName(sh_.drives.windowsPath(target));
    out_.add("\r\n");
  } else if (!o_.q && !o_.p) {
    out_.addName(shown);
    out_.add("\r\n");
  }
  if (same) {
    fail("File cannot be copied onto itself", 4, true);
    return false;
  }
  if (!o_.l) {
    mkdirAll(dirName(target));
    Status st = copyFile(fs_, step.src, target);
    if (!st) {
      std::string message = "File creation error - " + describeCopyError(st.error());
      if (!o_.c) {
        fail(message, 5, true);
        return false;
      }
      // /C goes on, but names the failure and ends with a failure code.
      out_.flush();
      sh_.errorln(message + " (" + sh_.drives.windowsPath(step.src) + ")");
      failed_ = true;
      return true;
    }
  }
  ++copied_;
  return true;
}

void Xcopy::run(const std::vector<std::string>& ops) {
  if (ops.empty()) return fail("Invalid number of parameters", 4, true);
  if (ops.size() > 2) return fail("Invalid number of parameters", 4, false);
  // COPYCMD=/-Y does not contain /Y and so changes nothing; a typed /-Y wins over both COPYCMD and
  // /Y.
  if (auto cmd = sh_.getVar("COPYCMD"); cmd && upper(*cmd).find("/Y") != std::string::npos) {
    o_.y = true;
  }
  if (o_.noY) o_.y = false;

  const std::string& typed = ops[0];
  auto source = sh_.hostPath(typed);
  if (!source) return fail("File not found - " + typed, 4, true);
  std::string srcDir, pattern, shown;
  auto srcInfo = fs_.stat(*source);
  const bool sourceIsDir = srcInfo && srcInfo->isDir;
  // A source typed as a host path ("/tmp/src") shows in the shell's form,
  // as the names below it do.
  const std::string typedShown = typed.starts_with('/') ? sh_.drives.windowsPath(*source) : typed;
  if (sourceIsDir) {
    srcDir = *source;
    pattern = "*";
    std::string_view t = typedShown;
    while (!t.empty() && t.back() == '\\') t.remove_suffix(1);
    shown = std::string(t) + "\\";
  } else {
    srcDir = dirName(*source);
    pattern = baseName(*source);
    // The displayed prefix keeps what was typed up to the last separator: src\*.txt gives src\,
    // D:*.txt gives D:. A bare a.txt gets the drive of the current directory, as in C:a.txt.
    size_t cut = typedShown.find_last_of("\\/:");
    shown = cut == std::string::npos ? sh_.cwd.substr(0, 2) : typedShown.substr(0, cut + 1);
    auto dirInfo = fs_.stat(srcDir);
    // A wildcard that matches nothing passes here and can end with code 1 later; a plain name that
    // does not exist is an error with code 4.
    if (!(dirInfo && dirInfo->isDir) || (!hasWildcard(pattern) && !srcInfo)) {
      return fail("File not found - " + pattern, 4, true);
    }
  }

  for (const auto& name : o_.excludeFiles) {
    auto path = sh_.hostPath(name);
    auto file = path ? fs_.openFile(*path, harbex::kOpenRead, 0)
                     : harbex::Result<std::shared_ptr<harbex::File>>(path.error());
    auto text = file ? harbex::readAll(**file) : harbex::Result<std::string>(file.error());
    if (file) (void)(*file)->close();
    if (!text) return fail("Can't read file: " + name + "\r\n", 4, true);
    std::string s = *text;
    for (auto line : harbex::splitOn(s, '\n')) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // An empty string is found in every path, so a blank line kept here would exclude every
      // file.
      if (!line.empty()) exclusions_.push_back(lower(line));
    }
  }

  std::vector<XcopyFile> steps;
  std::vector<harbex::FileInfo> ancestors;
  if (auto top = fs_.stat(srcDir)) ancestors.push_back(*top);
  if (auto top = fs_.openDir(srcDir)) {
    plan(*top, srcDir, pattern, shown, "", steps, ancestors);
  } else {
    steps.push_back({srcDir, shown, "", false, true});
  }
  const bool anyFile = std::any_of(steps.begin(), steps.end(),
                                   [](const XcopyFile& f) { return !f.isDir && !f.unreadable; });
  bool nothingFound = false;
  // The run still goes on to the destination checks, whose errors set their own code; otherwise it
  // ends with code 1. A directory source without files is no error.
  if (!anyFile && !sourceIsDir && !o_.t) {
    out_.flush();
    sh_.errorln("File not found - " + pattern);
    nothingFound = true;
  }

  const std::string destTyped = ops.size() > 1 ? ops[1] : ".";
  auto dest = sh_.hostPath(destTyped);
  if (!dest) return fail("Invalid drive specification", 4, true);
  auto destInfo = fs_.stat(*dest);
  const bool trailing =
      !destTyped.empty() && (destTyped.back() == '\\' || destTyped.back() == '/');
  bool destIsDir;
  if (destInfo) {
    destIsDir = destInfo->isDir;
    if (trailing && !destIsDir) return fail(kPathNotFound, 4, true);
  } else if (trailing || o_.l || !anyFile) {
    // No question is needed here: a trailing slash says directory, and /L or a plan without files
    // copies nothing.
    destIsDir = true;
  } else if (o_.i) {
    // /I answers for the user: a directory or wildcard source means a directory, while one plain
    // file takes the typed name as its file name.
    destIsDir = sourceIsDir || hasWildcard(pattern);
  } else {
    auto answer = ask("Does " + destTyped +
                          " specify a file name\r\nor directory name on the target\r\n"
                          "(F = file, D = directory)? ",
                      "FD", "");
    if (!answer) {
      out_.flush();
      sh_.errorlevel = 2;
      return;
    }
    destIsDir = *answer == 'D';
  }
  if ((o_.s || o_.t) && destIsDir && isCyclic(srcDir, *dest)) {
    return fail("Cannot perform a cyclic copy", 4, true);
  }
  if (o_.w) {
    if (!ask("Press any key when ready to begin copying file(s)", "", "")) {
      out_.flush();
      sh_.errorlevel = 2;
      return;
    }
  }

  bool overwriteAll = o_.y;
  std::string cleaned;  // the last directory rid of stale temporary files
  for (const auto& step : steps) {
    std::string target = destIsDir ? joinPath(*dest, step.rel) : *dest;
    if (step.unreadable) {
      std::string message = "Access denied - " + sh_.drives.windowsPath(step.src);
      if (!o_.c) return fail(message, 5, true);
      out_.flush();
      sh_.errorln(message);
      failed_ = true;
      continue;
    }
    // Steps list a directory's files before its subdirectories, so each target directory comes up
    // in one stretch and is cleaned once.
    if (!step.isDir && !o_.l && !o_.t && dirName(target) != cleaned) {
      cleaned = dirName(target);
      (void)harbex::removeStaleTemporariesIn(fs_, cleaned, "qorsh");
    }
    if (step.isDir) {
      if (!o_.l) mkdirAll(target);
      continue;
    }
    if (o_.t) {
      if (!o_.l) mkdirAll(dirName(target));
      continue;
    }
    if (!copyStep(step, target, overwriteAll)) return;
  }
  if (o_.t) {
  } else if (o_.l) {
    // /L copied nothing, so its line leaves out the word copied; /T prints no count at all.
    out_.add(std::to_string(copied_) + " File(s)\r\n");
  } else {
    countLine();
  }
  out_.flush();
  // A failure passed over by /C outranks finding nothing.
  sh_.errorlevel = failed_ ? 5 : nothingFound ? 1 : 0;
}

}  // namespace

// Turns the usual causes into the shell's own words; other errors keep the message they came with.
std::string describeCopyError(const harbex::Error& e) {
  if (e.is(ErrKind::Permission)) return "Access denied";
  if (e.is(ErrKind::NotExist)) return std::string(kPathNotFound);
  if (e.is(ErrKind::NoSpace)) return std::string(kDiskFull);
  return e.message;
}

void biXcopy(Shell& sh, std::string_view args) {
  XcopyArgs parsed = parseXcopy(args, switchRules(sh, "XCOPY"));
  if (!parsed.error.empty()) {
    sh.errorln(parsed.error);
    sh.errorlevel = 4;
    if (parsed.zConflict && !parsed.operands.empty()) sh.out("0 File(s) copied\r\n");
    return;
  }
  Xcopy(sh, std::move(parsed.options)).run(parsed.operands);
}

}  // namespace qorsh
