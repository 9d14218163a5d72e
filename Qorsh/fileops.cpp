/*
 * Turns the operands of file commands into host paths and does the copying and removing on them
 * through the host layer's Files interface. sources() lists the paths an operand stands for and
 * targetFor() places one of them under a destination. copyTree() sends regular files through
 * copyFile() and calls removeTree() to undo a partial copy. Failures travel back as a Status or
 * Result, whose error failureText() turns into a message for fail() to print. File state is
 * queried anew on every call and not kept between calls.
 */
#include "Qorsh/fileops.h"


#include "Harbex/safewrite.h"
#include "Qorsh/drives.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

using harbex::ErrKind;
using harbex::Error;
using harbex::FileInfo;
using harbex::Files;
using harbex::Status;

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and count as
// below 0x20. With it, bytes from 0x80 up pass unchanged, and ESC followed by "[31m" becomes
// "?[31m".
void appendSafe(std::string& out, std::string_view name) {
  for (char c : name) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
}

// A closed stream 1, with no writer, counts as not a terminal, so names then keep their bytes.
bool toTerminal(const Shell& sh) {
  auto w = sh.writer(1);
  return w && w->isTerminal();
}

}  // namespace

std::string forOutput(const Shell& sh, std::string_view name) {
  if (!toTerminal(sh)) return std::string(name);
  return forTerminal(name);
}

std::string forTerminal(std::string_view name) {
  std::string out;
  appendSafe(out, name);
  return out;
}

std::string shownName(const Shell& sh, std::string_view hostPath) {
  std::string win = forOutput(sh, sh.drives.windowsPath(hostPath));
  // The current directory is "C:\x" or, at a root, "C:\".
  std::string_view dir = sh.cwd;
  if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
  // The backslash must follow the prefix: in C:\work, C:\work\a.txt becomes a.txt but
  // C:\workshop\a stays whole. The strict size test keeps the index in range and leaves at least
  // one character to return.
  if (win.size() > dir.size() + 1 && win.compare(0, dir.size(), dir) == 0 &&
      win[dir.size()] == '\\') {
    return win.substr(dir.size() + 1);
  }
  return win;
}

namespace {

// Whether an entry found by expansion is a file to act on.
bool keepEntry(Files& files, const std::string& dir, const harbex::DirEntry& e,
               const SourceRules& rules) {
  if (e.isDir || (!rules.hidden && isHiddenName(e.name))) return false;
  // A link is judged by what it leads to: one to a regular file is kept, one to a directory or
  // FIFO is not.
  if (e.type & harbex::kModeSymlink) {
    auto target = files.stat(joinPath(dir, e.name));
    if (!target) return rules.danglingLinks;
    return target->isRegular();
  }
  return (e.type & harbex::kModeType) == 0;
}

std::vector<std::string> expand(Files& files, const std::string& dir, std::string_view pattern,
                                const SourceRules& rules) {
  std::vector<std::string> out;
  auto entries = files.readDir(dir);
  // An unreadable directory gives an empty list, not an error.
  if (!entries) return out;
  // Both sides are lowered, so matching ignores case, while the returned path keeps the entry's
  // own spelling.
  std::string want = lower(pattern);
  for (const auto& e : *entries) {
    if (wildMatch(want, lower(e.name)) && keepEntry(files, dir, e, rules)) {
      out.push_back(joinPath(dir, e.name));
    }
  }
  return out;  // ReadDir gives byte order
}

}  // namespace

harbex::Result<std::vector<std::string>> sources(const Shell& sh, std::string_view operand,
                                                 SourceRules rules) {
  auto path = sh.hostPath(operand);
  if (!path) return path.error();
  Files& files = *sh.host.files;
  std::string last = baseName(*path);
  // Only the last component can be a pattern; a wildcard earlier in the path is taken as part of a
  // directory name.
  if (!hasWildcard(last)) {
    auto fi = files.stat(*path);
    if (!fi) {
      // stat() follows links and so fails on a dangling one; lstat() tells that link from a name
      // that does not exist.
      auto link = files.lstat(*path);
      if (rules.danglingLinks && link && link->isSymlink()) {
        return std::vector<std::string>{*path};
      }
      return fi.error();
    }
    if (fi->isDir) return expand(files, *path, "*", rules);
    return std::vector<std::string>{*path};
  }
  return expand(files, dirName(*path), last, rules);
}

std::string targetFor(const Shell& sh, std::string_view src, std::string_view dest) {
  // A destination that cannot be queried is returned as it is, so a missing name becomes the new
  // file's name.
  auto fi = sh.host.files->stat(std::string(dest));
  if (fi && fi->isDir) return joinPath(dest, baseName(src));
  return std::string(dest);
}

bool isSameFile(Files& files, const std::string& a, const std::string& b) {
  auto fa = files.stat(a);
  if (!fa) return false;
  auto fb = files.stat(b);
  return fb && harbex::sameFile(*fa, *fb);
}

bool isDriveRoot(const Shell& sh, const std::string& hostPath) {
  Files& files = *sh.host.files;
  if (cleanPath(hostPath) == "/") return true;
  auto fi = files.stat(hostPath);
  // "/" is listed even if no drive maps to it, so a link to it is caught by identity below.
  std::vector<std::string> roots = {"/"};
  for (const auto& [letter, dir] : sh.drives.map()) roots.push_back(dir);
  for (const auto& root : roots) {
    if (cleanPath(hostPath) == cleanPath(root)) return true;
    // Without information on the path itself, only the comparison by text is left.
    if (!fi) continue;
    auto rootInfo = files.stat(root);
    if (rootInfo && harbex::sameFile(*fi, *rootInfo)) return true;
  }
  return false;
}

namespace {

constexpr std::string_view kSameFile = "a file cannot be copied onto itself";

}  // namespace

bool isSameFileError(const Error& e) { return e.is(ErrKind::SameFile); }

Status copyFile(Files& files, const std::string& src, const std::string& target) {
  auto info = files.stat(src);
  if (!info) return info.error();
  // NotExist has no message of its own in failureText(), so the caller's otherCause is shown.
  if (info->isDir) return harbex::makeError("is a directory", ErrKind::NotExist);
  if (auto t = files.stat(target)) {
    // Tested before read-only, so copying a read-only file onto itself is reported as the same
    // file.
    if (harbex::sameFile(*info, *t)) return harbex::makeError(std::string(kSameFile), ErrKind::SameFile);
    if (t->isDir) return harbex::makeError("is a directory", ErrKind::NotExist);
    if (t->isReadOnly()) return harbex::makeError("read-only", ErrKind::Permission);
  }
  auto in = files.openFile(src, harbex::kOpenRead, 0);
  if (!in) return in.error();
  auto out = harbex::Replacement::open(
      files, target, {.tag = "qorsh", .perm = info->mode & harbex::kModePerm, .keep = false, .size = info->size});
  Status st = out ? (*out)->append(**in) : Status(out.error());
  // Only a complete append is committed; the first failure is the one returned.
  if (st) st = (*out)->commit(info->modTime);
  (void)(*in)->close();
  return st;
}

// Trees

namespace {

// One directory being removed: its handle, what is left of its entries, and
// its parent's handle and its name there.
struct Level {
  std::shared_ptr<harbex::Dir> dir;
  std::vector<harbex::DirEntry> entries;
  size_t next = 0;
  std::shared_ptr<harbex::Dir> parent;
  std::string name;
};

harbex::Result<Level> enter(std::shared_ptr<harbex::Dir> parent, const std::string& name,
                            std::uint64_t device) {
  auto dir = parent->openDir(name);
  if (!dir) return dir.error();
  auto info = (*dir)->info();
  if (!info) return info.error();
  // Another file system mounted below: leave it alone.
  if (info->device != device) {
    // Permission makes failureText() report this as access denied.
    return harbex::makeError(name + ": on another file system", ErrKind::Permission);
  }
  auto entries = (*dir)->entries();
  if (!entries) return entries.error();
  return Level{*dir, std::move(*entries), 0, std::move(parent), name};
}

}  // namespace

Status removeTree(Files& files, const std::string& path) {
  auto top = files.lstat(path);
  if (!top) return top.error();
  auto parent = files.openDir(dirName(path));
  if (!parent) return parent.error();
  std::string name = baseName(path);
  // A link to a directory (on Windows a directory with a reparse point) is
  // removed itself, never what it leads to.
  if (!top->isDir || top->isSymlink()) return (*parent)->remove(name, top->isDir);

  auto first = enter(*parent, name, top->device);
  if (!first) return first.error();
  std::vector<Level> stack;
  stack.push_back(std::move(*first));
  while (!stack.empty()) {
    Level& level = stack.back();
    // A directory goes only once its entries are used up. For /t/a/f the order is f, a, then /t,
    // each removed through its parent's handle.
    if (level.next == level.entries.size()) {
      Status st = level.parent->remove(level.name, true);
      if (!st) return st;
      stack.pop_back();
      continue;
    }
    // next moves on before the descent, so the walk resumes after this entry. push_back() below
    // may move the levels, so neither level nor e is used after it.
    const harbex::DirEntry& e = level.entries[level.next++];
    if (e.isDir && !(e.type & harbex::kModeSymlink)) {
      auto sub = enter(level.dir, e.name, top->device);
      if (!sub) return sub.error();
      stack.push_back(std::move(*sub));
    } else if (Status st = level.dir->remove(e.name, e.isDir); !st) {
      return st;
    }
  }
  return {};
}

Status copyTree(Files& files, const std::string& src, const std::string& target) {
  auto top = files.stat(src);
  if (!top) return top.error();
  // Returns without the cleanup below: when mkdir() fails, whatever stands at target was not made
  // here and must stay.
  if (Status st = files.mkdir(target, top->mode & harbex::kModePerm); !st) return st;
  // Directories to copy, with their times to set once their contents are in.
  std::vector<std::pair<std::string, std::string>> pending = {{src, target}};
  std::vector<std::pair<std::string, harbex::Time>> times;
  if (top->modTime) times.emplace_back(target, *top->modTime);
  Status st;
  while (st && !pending.empty()) {
    auto [from, to] = std::move(pending.back());
    pending.pop_back();
    auto entries = files.readDir(from);
    if (!entries) {
      st = entries.error();
      break;
    }
    for (const auto& e : *entries) {
      std::string a = joinPath(from, e.name), b = joinPath(to, e.name);
      // The link's text is copied unchanged, so a relative link inside the tree leads to the
      // copied file.
      if (e.type & harbex::kModeSymlink) {
        auto text = files.readLink(a);
        st = text ? files.symlink(*text, b) : Status(text.error());
      } else if (e.isDir) {
        auto info = files.lstat(a);
        st = info ? files.mkdir(b, info->mode & harbex::kModePerm) : Status(info.error());
        if (st) pending.emplace_back(a, b);
        if (st && info->modTime) times.emplace_back(b, *info->modTime);
      } else if ((e.type & harbex::kModeType) == 0) {
        st = copyFile(files, a, b);
      }
      if (!st) break;
    }
  }
  if (!st) {
    (void)removeTree(files, target);
    return st;
  }
  // Adding entries changes a directory's modification time, so times are set only after all
  // copying. A failure here does not fail the copy.
  for (auto it = times.rbegin(); it != times.rend(); ++it) {
    (void)files.chtimes(it->first, it->second, it->second);
  }
  return {};
}

// Asked once, so the answer holds for the buffer's whole life.
OutputBuffer::OutputBuffer(Shell& sh) : LineOutput(sh) { terminal_ = toTerminal(sh); }

void OutputBuffer::addName(std::string_view name) {
  if (!terminal_) {
    add(name);
    return;
  }
  std::string safe;
  appendSafe(safe, name);
  add(safe);
}

void fail(Shell& sh, std::string_view message) {
  sh.errorln(message);
  sh.errorlevel = 1;
}

std::string failureText(const Error& e, std::string_view otherCause) {
  if (isSameFileError(e)) return std::string(kCopiedOntoItself);
  if (e.is(ErrKind::NoSpace)) return std::string(kDiskFull);
  if (e.is(ErrKind::Permission)) return std::string(kAccessDenied);
  return std::string(otherCause);
}

}  // namespace qorsh
