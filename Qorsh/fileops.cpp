#include "Qorsh/fileops.h"

#include <atomic>
#include <random>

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

void appendSafe(std::string& out, std::string_view name) {
  for (char c : name) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
}

bool toTerminal(const Shell& sh) {
  auto w = sh.writer(1);
  return w && w->isTerminal();
}

}  // namespace

std::string forOutput(const Shell& sh, std::string_view name) {
  if (!toTerminal(sh)) return std::string(name);
  std::string out;
  appendSafe(out, name);
  return out;
}

std::string shownName(const Shell& sh, std::string_view hostPath) {
  std::string win = forOutput(sh, sh.drives.windowsPath(hostPath));
  // The current directory is "C:\x" or, at a root, "C:\".
  std::string_view dir = sh.cwd;
  if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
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
  if (!entries) return out;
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
  if (!hasWildcard(last)) {
    auto fi = files.stat(*path);
    if (!fi) {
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
  std::vector<std::string> roots = {"/"};
  for (const auto& [letter, dir] : sh.drives.map()) roots.push_back(dir);
  for (const auto& root : roots) {
    if (cleanPath(hostPath) == cleanPath(root)) return true;
    if (!fi) continue;
    auto rootInfo = files.stat(root);
    if (rootInfo && harbex::sameFile(*fi, *rootInfo)) return true;
  }
  return false;
}

// FileReplacer

namespace {

constexpr std::string_view kSameFile = "a file cannot be copied onto itself";

// A name for a temporary file beside target that no one else uses now.
std::string tempNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 gen{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".qorsh-%06x-%u", static_cast<unsigned>(gen() & 0xFFFFFF),
                counter.fetch_add(1));
  return joinPath(dirName(target), "." + baseName(target) + suffix);
}

harbex::Result<size_t> copyChunk(harbex::File& from, harbex::File& to, std::string& buf,
                                 bool& inKernel) {
  constexpr size_t kChunk = 1 << 20;
  if (inKernel) {
    auto n = to.copyFrom(from, 64 * kChunk);
    if (n || !n.error().is(ErrKind::Unsupported)) return n;
    inKernel = false;
  }
  // The buffer grows to kChunk while reads fill it: a small file costs a
  // small one.
  if (buf.empty()) buf.resize(kChunk / 16);
  auto n = from.read(buf.data(), buf.size());
  if (!n || *n == 0) return n;
  if (*n == buf.size() && buf.size() < kChunk) buf.resize(2 * buf.size());
  auto w = to.write(std::string_view(buf.data(), *n));
  if (!w) return w.error();
  return *n;
}

}  // namespace

bool isSameFileError(const Error& e) { return e.is(ErrKind::SameFile); }

FileReplacer::FileReplacer(Files& files, std::string target, std::string temp,
                           std::shared_ptr<harbex::File> file, bool keep)
    : files_(files),
      target_(std::move(target)),
      temp_(std::move(temp)),
      file_(std::move(file)),
      keep_(keep) {}

FileReplacer::~FileReplacer() { abandon(); }

harbex::Result<std::unique_ptr<FileReplacer>> FileReplacer::open(Files& files,
                                                                 const std::string& target,
                                                                 harbex::FileMode perm,
                                                                 bool keep) {
  auto link = files.lstat(target);
  bool inPlace = false;
  if (link) {
    if (link->isSymlink()) {
      inPlace = true;
    } else {
      inPlace = !link->isRegular() || link->links > 1;
    }
  }
  if (inPlace) {
    int flags = harbex::kOpenWrite | harbex::kOpenCreate |
                (keep ? harbex::kOpenAppend : harbex::kOpenTruncate);
    auto f = files.openFile(target, flags, perm);
    if (!f) return f.error();
    return std::unique_ptr<FileReplacer>(new FileReplacer(files, target, "", *f, keep));
  }
  if (!link && link.error().is(ErrKind::NotExist)) {
    // No old file to keep: the new one is made in its place (exclusively,
    // so one that appears meanwhile is not overwritten) and removed again
    // on a failure.
    auto f = files.openFile(target, harbex::kOpenWrite | harbex::kOpenCreate |
                                        harbex::kOpenExclusive, perm & harbex::kModePerm);
    if (f || !f.error().is(ErrKind::Exist)) {
      if (!f) return f.error();
      auto r = std::unique_ptr<FileReplacer>(new FileReplacer(files, target, "", *f, false));
      r->created_ = true;
      return r;
    }
  }
  for (int attempt = 0;; ++attempt) {
    std::string temp = tempNameFor(target);
    auto f = files.openFile(temp, harbex::kOpenWrite | harbex::kOpenCreate |
                                      harbex::kOpenExclusive, perm & harbex::kModePerm);
    if (f) return std::unique_ptr<FileReplacer>(new FileReplacer(files, target, temp, *f, keep));
    if (!f.error().is(ErrKind::Exist) || attempt >= 16) return f.error();
  }
}

void FileReplacer::abandon() {
  if (done_) return;
  done_ = true;
  (void)file_->close();
  if (!temp_.empty()) (void)files_.remove(temp_);
  if (created_) (void)files_.remove(target_);
}

Status FileReplacer::append(harbex::File& src) {
  std::string buf;
  bool inKernel = true;
  for (;;) {
    auto n = copyChunk(src, *file_, buf, inKernel);
    if (!n) return n.error();
    if (*n == 0) return {};
  }
}

Status FileReplacer::write(std::string_view data) {
  auto n = file_->write(data);
  if (!n) return n.error();
  return {};
}

Status FileReplacer::commit(std::optional<harbex::Time> modTime) {
  done_ = true;
  Status closed = file_->close();
  const std::string& written = temp_.empty() ? target_ : temp_;
  if (closed && modTime) (void)files_.chtimes(written, *modTime, *modTime);
  if (closed && !temp_.empty()) closed = files_.rename(temp_, target_);
  if (!closed && !temp_.empty()) (void)files_.remove(temp_);
  if (!closed && created_) (void)files_.remove(target_);
  return closed;
}

Status copyFile(Files& files, const std::string& src, const std::string& target) {
  auto info = files.stat(src);
  if (!info) return info.error();
  if (info->isDir) return harbex::makeError("is a directory", ErrKind::NotExist);
  if (auto t = files.stat(target)) {
    if (harbex::sameFile(*info, *t)) return harbex::makeError(std::string(kSameFile), ErrKind::SameFile);
    if (t->isDir) return harbex::makeError("is a directory", ErrKind::NotExist);
    if (t->isReadOnly()) return harbex::makeError("read-only", ErrKind::Permission);
  }
  auto in = files.openFile(src, harbex::kOpenRead, 0);
  if (!in) return in.error();
  auto out = FileReplacer::open(files, target, info->mode & harbex::kModePerm);
  Status st = out ? (*out)->append(**in) : Status(out.error());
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
  if (!top->isDir) return (*parent)->remove(name, false);

  auto first = enter(*parent, name, top->device);
  if (!first) return first.error();
  std::vector<Level> stack;
  stack.push_back(std::move(*first));
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      Status st = level.parent->remove(level.name, true);
      if (!st) return st;
      stack.pop_back();
      continue;
    }
    const harbex::DirEntry& e = level.entries[level.next++];
    if (e.isDir) {
      auto sub = enter(level.dir, e.name, top->device);
      if (!sub) return sub.error();
      stack.push_back(std::move(*sub));
    } else if (Status st = level.dir->remove(e.name, false); !st) {
      return st;
    }
  }
  return {};
}

Status copyTree(Files& files, const std::string& src, const std::string& target) {
  auto top = files.stat(src);
  if (!top) return top.error();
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
  for (auto it = times.rbegin(); it != times.rend(); ++it) {
    (void)files.chtimes(it->first, it->second, it->second);
  }
  return {};
}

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
