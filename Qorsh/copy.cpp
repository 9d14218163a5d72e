// COPY, MOVE, DEL (ERASE) and REN (RENAME).
#include <cstdio>

#include "Harbex/safewrite.h"
#include "Harbex/strings.h"
#include "Qorsh/builtins.h"
#include "Qorsh/fileops.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

using harbex::ErrKind;
using harbex::Files;
using harbex::Status;

namespace {

constexpr std::string_view kMovedOntoItself = "The file cannot be moved onto itself.";

// COPY writes its messages on standard output.
void say(Shell& sh, std::string_view message) {
  std::string line(message);
  line += "\r\n";
  sh.out(line);
}

std::string countLine(int n, const char* what) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%9d %s\r\n", n, what);
  return buf;
}

// A destination typed with a trailing backslash names a directory; one that
// is not there is a path that cannot be found, not a new file of that name.
bool missingDirectory(const Shell& sh, std::string_view typed, const std::string& host) {
  if (typed.empty() || (typed.back() != '\\' && typed.back() != '/')) return false;
  auto fi = sh.host.files->stat(host);
  return !fi || !fi->isDir;
}

void copySingle(Shell& sh, std::string_view source, const std::string& dest) {
  auto files = sources(sh, source);
  if (!files || files->empty()) {
    say(sh, kFileNotFound);
    sh.errorlevel = 1;
    return;
  }
  const bool showNames = hasWildcard(source) || files->size() > 1;
  int copied = 0;
  bool failed = false;
  std::string cleaned;  // the last directory rid of stale temporary files
  for (const auto& src : *files) {
    if (showNames) sh.out(shownName(sh, src) + "\r\n");
    std::string target = targetFor(sh, src, dest);
    if (dirName(target) != cleaned) {
      cleaned = dirName(target);
      (void)harbex::removeStaleTemporariesIn(*sh.host.files, cleaned, "qorsh");
    }
    Status st = copyFile(*sh.host.files, src, target);
    if (st) {
      ++copied;
    } else if (st.error().is(ErrKind::Interrupted)) {
      failed = true;  // Ctrl+C while a pipe or a device was waited for
      break;
    } else {
      say(sh, failureText(st.error(), kPathNotFound));
      failed = true;
    }
  }
  sh.out(countLine(copied, "file(s) copied."));
  sh.errorlevel = failed ? 1 : 0;
}

// COPY a+b+c dest: the sources one after another into dest, then an
// end-of-file mark. dest equal to the first source means appending the
// others to it; equal to a later one, it is refused before anything is
// written (reading a file while appending to it never ends).
void concatenate(Shell& sh, std::string_view source, const std::string& dest) {
  Files& fs = *sh.host.files;
  std::vector<std::string> all;
  for (auto piece : harbex::splitOn(source, '+')) {
    auto files = sources(sh, trimBlanks(piece));
    if (!files || files->empty()) {
      say(sh, kFileNotFound);
      sh.errorlevel = 1;
      return;
    }
    all.insert(all.end(), files->begin(), files->end());
  }
  const bool intoFirst = isSameFile(fs, all[0], dest);
  for (size_t i = 1; i < all.size(); ++i) {
    if (isSameFile(fs, all[i], dest)) {
      say(sh, kCopiedOntoItself);
      sh.errorlevel = 1;
      return;
    }
  }
  auto fail = [&sh](const harbex::Error& e) {
    if (!e.is(ErrKind::Interrupted)) say(sh, failureText(e, kPathNotFound));
    sh.errorlevel = 1;
  };
  std::unique_ptr<harbex::Replacement> out;
  for (size_t i = 0; i < all.size(); ++i) {
    sh.out(shownName(sh, all[i]) + "\r\n");
    auto in = fs.openFile(all[i], harbex::kOpenRead, 0);
    if (!in) return fail(in.error());
    if (!out) {
      auto existing = fs.stat(dest);
      if (existing && existing->isDir) return fail(harbex::makeError("", ErrKind::NotExist));
      if (existing && existing->isReadOnly()) return fail(harbex::makeError("", ErrKind::Permission));
      auto info = fs.stat(all[i]);
      harbex::ReplaceOptions how;
      how.perm = info ? info->mode & harbex::kModePerm : 0666;
      how.keep = intoFirst;
      how.removeStale = true;
      auto opened = harbex::Replacement::open(fs, dest, how);
      if (!opened) return fail(opened.error());
      out = std::move(*opened);
    }
    // With intoFirst the first source is dest itself: appended to in place,
    // or its bytes copied first into the new version.
    Status st = i == 0 && out->appendsInPlace() ? Status() : out->append(**in);
    (void)(*in)->close();
    if (!st) return fail(st.error());
  }
  Status st = out->write("\x1a");
  if (st) st = out->commit(std::nullopt);
  if (!st) return fail(st.error());
  sh.out(countLine(1, "file(s) copied."));
}

}  // namespace

void biCopy(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "COPY"));
  const auto& ops = a.operands();
  if (ops.empty()) {
    return fail(sh, kSyntaxError);
  }
  std::string_view destTyped = ops.size() > 1 ? std::string_view(ops[1]) : ".";
  auto dest = sh.hostPath(destTyped);
  if (!dest || missingDirectory(sh, destTyped, *dest)) {
    return fail(sh, kPathNotFound);
  }
  if (ops[0].find('+') != std::string::npos) {
    concatenate(sh, ops[0], *dest);
  } else {
    copySingle(sh, ops[0], *dest);
  }
}

namespace {

// MOVE's and REN's sources: a directory named is itself (moved or renamed
// whole); anything else stands for its files.
std::vector<std::string> wholeOrSources(const Shell& sh, const std::string& operand) {
  auto path = sh.hostPath(operand);
  if (path) {
    if (auto fi = sh.host.files->stat(*path); fi && fi->isDir) return {*path};
  }
  auto files = sources(sh, operand, {.hidden = true, .danglingLinks = true});
  std::vector<std::string> out;
  if (!files) return out;
  // A device (NUL among them) is never moved or renamed.
  for (auto& f : *files) {
    auto fi = sh.host.files->lstat(f);
    if (!(fi && (fi->mode & harbex::kModeDevice))) out.push_back(std::move(f));
  }
  return out;
}

// Moves one file or directory. A rename replaces an existing file in one
// step; across file systems the source is copied (a directory whole) and
// removed only once the copy is complete.
Status moveOne(Files& fs, const std::string& src, const std::string& target) {
  // Two names of one file (hard links, or a link and its target): a rename
  // would do nothing, or leave a link to itself.
  if (cleanPath(src) != cleanPath(target)) {
    auto a = fs.lstat(src), b = fs.lstat(target);
    if (a && b && !a->isDir && !b->isDir && isSameFile(fs, src, target)) {
      return harbex::makeError("a file cannot be moved onto itself", ErrKind::SameFile);
    }
  }
  // A device (NUL) would swallow the file.
  if (auto t = fs.stat(target); t && (t->mode & harbex::kModeDevice)) {
    return harbex::makeError("a device", ErrKind::Permission);
  }
  if (!isSameFile(fs, src, target)) {
    if (auto t = fs.lstat(target); t && !t->isDir && t->isReadOnly()) {
      return harbex::makeError("read-only", ErrKind::Permission);
    }
  }
  Status st = fs.rename(src, target);
  if (st || !st.error().is(ErrKind::CrossDevice)) return st;
  auto info = fs.lstat(src);
  if (!info) return info.error();
  if (info->isDir) {
    if (fs.lstat(target)) return harbex::makeError("target exists", ErrKind::Permission);
    if (Status copied = copyTree(fs, src, target); !copied) return copied;
    if (Status removed = removeTree(fs, src); !removed) {
      (void)removeTree(fs, target);
      return removed;
    }
    return {};
  }
  if (info->isSymlink()) {
    auto text = fs.readLink(src);
    if (!text) return text.error();
    if (Status made = fs.symlink(*text, target); !made) return made;
  } else if (Status copied = copyFile(fs, src, target); !copied) {
    return copied;
  }
  if (Status removed = fs.remove(src); !removed) {
    (void)fs.remove(target);
    return removed;
  }
  return {};
}

}  // namespace

void biMove(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "MOVE"));
  const auto& ops = a.operands();
  if (ops.size() < 2) {
    return fail(sh, kSyntaxError);
  }
  Files& fs = *sh.host.files;
  std::vector<std::string> list = wholeOrSources(sh, ops[0]);
  if (list.empty()) {
    return fail(sh, kFileNotFound);
  }
  auto dest = sh.hostPath(ops[1]);
  if (!dest || missingDirectory(sh, ops[1], *dest)) {
    return fail(sh, kPathNotFound);
  }
  auto destInfo = fs.stat(*dest);
  if (list.size() > 1 && !(destInfo && destInfo->isDir)) {
    return fail(sh, "Cannot move multiple files to a single file.");
  }
  int moved = 0;
  bool failed = false;
  std::string cleaned;  // the last directory rid of stale temporary files
  for (const auto& src : list) {
    std::string target = targetFor(sh, src, *dest);
    if (dirName(target) != cleaned) {
      cleaned = dirName(target);
      (void)harbex::removeStaleTemporariesIn(fs, cleaned, "qorsh");
    }
    Status st = moveOne(fs, src, target);
    if (st) {
      ++moved;
    } else if (isSameFileError(st.error())) {
      sh.errorln(kMovedOntoItself);
      failed = true;
    } else {
      sh.errorln(failureText(st.error(), kPathNotFound));
      failed = true;
    }
  }
  sh.out(countLine(moved, "file(s) moved."));
  sh.errorlevel = failed ? 1 : 0;
}

void biDel(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "DEL"));
  if (a.operands().empty()) {
    return fail(sh, kSyntaxError);
  }
  Files& fs = *sh.host.files;
  // Hidden files go only when asked for with /A (or named).
  const SourceRules rules{.hidden = a.value('A').has_value(), .danglingLinks = true};
  for (const auto& op : a.operands()) {
    auto path = sh.hostPath(op);
    if (path && !hasWildcard(baseName(*path))) {
      // A link to a directory: nothing is removed through it.
      if (auto link = fs.lstat(*path); link && link->isSymlink()) {
        if (auto to = fs.stat(*path); to && to->isDir) {
          fail(sh, kAccessDenied);
          continue;
        }
      }
      auto fi = fs.stat(*path);
      if (fi && fi->isDir && isDriveRoot(sh, *path)) {
        fail(sh, kAccessDenied);
        continue;
      }
    }
    auto files = sources(sh, op, rules);
    if (!files || files->empty()) {
      sh.errorln("Could Not Find " + (path ? sh.drives.windowsPath(*path) : op));
      continue;
    }
    for (const auto& f : *files) {
      auto fi = fs.lstat(f);
      // Read-only files and devices (NUL among them) stay.
      bool keep = fi && (fi->isReadOnly() || (fi->mode & harbex::kModeDevice));
      Status st = keep ? Status(harbex::makeError("", ErrKind::Permission)) : fs.remove(f);
      if (!st) sh.errorln(failureText(st.error(), kAccessDenied));
    }
  }
}

namespace {

// One part of a REN pattern applied to the same part of a name: "?" takes
// the name's character at that place, "*" the rest of the name.
std::string applyPattern(std::string_view pattern, std::string_view text) {
  if (pattern == "*") return std::string(text);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '?') {
      if (i < text.size()) out += text[i];
    } else if (c == '*') {
      if (i < text.size()) out += text.substr(i);
      break;
    } else {
      out += c;
    }
  }
  return out;
}

std::pair<std::string_view, std::optional<std::string_view>> stemAndExtension(std::string_view s) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, std::nullopt};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

}  // namespace

std::string renameTo(std::string_view name, std::string_view pattern) {
  if (!hasWildcard(pattern)) return std::string(pattern);
  auto [stem, ext] = stemAndExtension(name);
  auto [pstem, pext] = stemAndExtension(pattern);
  std::string out = applyPattern(pstem, stem);
  if (!pext) return out;
  return out + "." + applyPattern(*pext, ext.value_or(""));
}

void biRen(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "REN"));
  const auto& ops = a.operands();
  if (ops.size() != 2 || ops[1].find_first_of("\\/:") != std::string::npos) {
    return fail(sh, kSyntaxError);
  }
  Files& fs = *sh.host.files;
  std::vector<std::string> list = wholeOrSources(sh, ops[0]);
  if (list.empty()) {
    return fail(sh, kFileNotFound);
  }
  for (const auto& src : list) {
    std::string newPath = joinPath(dirName(src), renameTo(baseName(src), ops[1]));
    // The check comes first for the message; the rename itself never
    // replaces a file that appeared since.
    Status st = fs.lstat(newPath) ? Status(harbex::makeError("", ErrKind::Exist))
                                  : fs.renameNoReplace(src, newPath);
    if (st) continue;
    sh.errorln(st.error().is(ErrKind::Exist)
                   ? "A duplicate file name exists, or the file\r\ncannot be found."
                   : std::string(kFileNotFound));
    sh.errorlevel = 1;
  }
}

}  // namespace qorsh
