#include "Harbex/safewrite.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "Harbex/paths.h"

namespace harbex {

namespace {

constexpr int kMaxLinks = 40;
constexpr size_t kChunk = 1 << 20;

long currentProcess() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

// Whether a process of that number runs (one that may not be signalled
// runs too).
bool processRunning(long pid) {
#ifdef _WIN32
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
#else
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

std::string temporaryPrefix(const std::string& target, std::string_view tag) {
  return joinPath(dirName(target), "." + baseName(target) + "." + std::string(tag) + "-");
}

std::string temporaryName(const std::string& target, std::string_view tag) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, "%06x-%ld", static_cast<unsigned>(rng() & 0xFFFFFF),
                currentProcess());
  return temporaryPrefix(target, tag) + suffix;
}

// The writer's process number in the rest of a temporary file's name after
// its prefix ("XXXXXX-PID"), or 0 when the name is not of that form.
long writerOf(std::string_view rest) {
  if (rest.size() < 8 || rest[6] != '-') return 0;
  for (size_t i = 0; i < 6; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(rest[i]))) return 0;
  }
  std::string_view digits = rest.substr(7);
  if (digits.empty() || digits.size() > 10) return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Everything a file's mode word says about permissions.
FileMode permissionsOf(FileMode mode) {
  return mode & (kModePerm | kModeSetuid | kModeSetgid | kModeSticky);
}

Error unchanged(const Error& e) {
  std::string text = e.message;
  if (text.find(kUnchanged) != std::string::npos) return e;
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return makeError(text + std::string(kUnchanged), e.kind);
}

Result<size_t> copyChunk(File& from, File& to, std::string& buf, bool& inKernel) {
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

// How the new version reaches the target:
//   Fresh     a temporary file renamed to a name that did not exist;
//   Rename    a temporary file renamed over the old file;
//   CopyBack  a temporary file copied over the old file in place;
//   InPlace   the old file itself, overwritten (or appended to);
//   Direct    a file that is no regular file, written as it is.
struct Replacement::Impl : Writer {
  enum class Mode { Fresh, Rename, CopyBack, InPlace, Direct };

  Files& files;
  std::string target;
  std::string temp;
  std::shared_ptr<File> file;
  Mode mode = Mode::Fresh;
  bool keep = false;
  std::optional<FileInfo> old;
  std::int64_t written = 0;
  bool done = false;

  explicit Impl(Files& f) : files(f) {}

  bool staged() const { return mode == Mode::Rename || mode == Mode::CopyBack; }

  Error failed(const Error& e) const { return staged() ? unchanged(e) : e; }

  Result<size_t> write(std::string_view data) override {
    auto n = file->write(data);
    if (!n) return failed(n.error());
    written += static_cast<std::int64_t>(*n);
    return n;
  }

  void abandon() {
    if (done) return;
    done = true;
    (void)file->close();
    if (!temp.empty()) (void)files.remove(temp);
  }

  // Gives the temporary file what the old one has; false when something
  // cannot be kept that way (the file is then copied back in place).
  bool keepWhatOldHas() {
    if (Status s = file->chmod(permissionsOf(old->mode)); !s) return false;
    auto mine = file->stat();
    if (mine && old->uid >= 0 && (mine->uid != old->uid || mine->gid != old->gid)) {
      if (!file->chown(old->uid, old->gid)) return false;
      // Changing the owner may clear the setuid and setgid bits.
      if (Status s = file->chmod(permissionsOf(old->mode)); !s) return false;
    }
    auto attrs = files.attributes(target);
    if (!attrs) return false;
    for (const auto& [name, value] : *attrs) {
      if (!file->setAttribute(name, value)) return false;
    }
    return true;
  }

  // Copies the temporary file over the target: the room first, so that a
  // full disk stops it before the old content is touched.
  Status copyBack() {
    auto in = files.openFile(temp, kOpenRead | kOpenNoFollow, 0);
    if (!in) return unchanged(in.error());
    auto out = files.openFile(target, kOpenWrite | kOpenNoFollow, 0);
    if (!out) {
      (void)(*in)->close();
      return unchanged(out.error());
    }
    File& o = **out;
    Status st = o.reserve(written);
    if (!st && st.error().is(ErrKind::Unsupported)) st = {};
    if (st) {
      // Without a way to cut the file at the end it is emptied first.
      auto now = o.stat();
      Status cut = o.truncate(now ? now->size : 0);
      if (!cut && cut.error().is(ErrKind::Unsupported)) {
        (void)o.close();
        out = files.openFile(target, kOpenWrite | kOpenTruncate | kOpenNoFollow, 0);
        if (!out) {
          (void)(*in)->close();
          return out.error();
        }
      } else if (!cut) {
        st = cut;
      }
    }
    if (!st) {
      (void)(*in)->close();
      (void)(*out)->close();
      return unchanged(st.error());
    }
    std::string buf;
    bool inKernel = true;
    for (;;) {
      auto n = copyChunk(**in, **out, buf, inKernel);
      if (!n) {
        st = n.error();
        break;
      }
      if (*n == 0) break;
    }
    if (st) {
      Status cut = (*out)->truncate(written);
      if (!cut && !cut.error().is(ErrKind::Unsupported)) st = cut;
    }
    if (st) st = (*out)->sync();
    Status closed = (*out)->close();
    if (st) st = closed;
    (void)(*in)->close();
    return st;
  }

  Status commit(std::optional<Time> modTime) {
    done = true;
    Status st;
    if (mode == Mode::Rename && !keepWhatOldHas()) mode = Mode::CopyBack;
    if (mode == Mode::InPlace && !keep) {
      Status cut = file->truncate(written);
      if (!cut && !cut.error().is(ErrKind::Unsupported)) st = cut;
    }
    if (st && mode != Mode::Direct) st = file->sync();
    Status closed = file->close();
    if (st) st = closed;
    if (!st) {
      if (!temp.empty()) (void)files.remove(temp);
      return failed(st.error());
    }
    switch (mode) {
      case Mode::Fresh:
      case Mode::Rename: {
        if (modTime) (void)files.chtimes(temp, *modTime, *modTime);
        st = mode == Mode::Fresh ? files.renameNoReplace(temp, target) : files.rename(temp, target);
        if (!st) {
          (void)files.remove(temp);
          return mode == Mode::Rename ? unchanged(st.error()) : st.error();
        }
        // The rename itself is made durable with the directory.
        if (auto dir = files.openFile(dirName(target), kOpenRead, 0)) {
          (void)(*dir)->sync();
          (void)(*dir)->close();
        }
        return {};
      }
      case Mode::CopyBack:
        st = copyBack();
        (void)files.remove(temp);
        break;
      case Mode::InPlace:
      case Mode::Direct: break;
    }
    if (st && modTime && mode != Mode::Direct) (void)files.chtimes(target, *modTime, *modTime);
    return st;
  }
};

Replacement::Replacement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Replacement::~Replacement() { impl_->abandon(); }

bool Replacement::appendsInPlace() const { return impl_->mode == Impl::Mode::InPlace && impl_->keep; }

Writer& Replacement::writer() { return *impl_; }

Status Replacement::write(std::string_view data) {
  auto n = impl_->write(data);
  if (!n) return n.error();
  return {};
}

Status Replacement::append(File& src) {
  std::string buf;
  bool inKernel = true;
  for (;;) {
    auto n = copyChunk(src, *impl_->file, buf, inKernel);
    if (!n) return impl_->failed(n.error());
    if (*n == 0) return {};
    impl_->written += static_cast<std::int64_t>(*n);
  }
}

Status Replacement::commit(std::optional<Time> modTime) { return impl_->commit(modTime); }

Result<std::unique_ptr<Replacement>> Replacement::open(Files& files, const std::string& path,
                                                       const ReplaceOptions& options) {
  using Mode = Impl::Mode;
  auto resolved = resolveLinks(files, path);
  if (!resolved) return resolved.error();
  auto impl = std::make_unique<Impl>(files);
  impl->target = *resolved;
  impl->keep = options.keep;
  const std::string& target = impl->target;
  auto old = files.lstat(target);
  if (!old && !old.error().is(ErrKind::NotExist)) return old.error();
  if (old) impl->old = *old;

  if (old && !old->isRegular()) {
    auto f = files.openFile(target, kOpenWrite | (options.keep ? kOpenAppend : kOpenTruncate), 0);
    if (!f) return f.error();
    impl->file = *f;
    impl->mode = Mode::Direct;
    return std::unique_ptr<Replacement>(new Replacement(std::move(impl)));
  }

  if (options.removeStale) (void)removeStaleTemporaries(files, target, options.tag);
  Error why = makeError("no temporary file");
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = temporaryName(target, options.tag);
    auto f = files.openFile(name, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow,
                            old ? 0600 : options.perm & kModePerm);
    if (f) {
      impl->temp = name;
      impl->file = *f;
      // Held while writing: a file whose lock is free has no writer.
      (void)impl->file->tryLock();
      break;
    }
    why = f.error();
    if (!why.is(ErrKind::Exist)) break;
  }
  if (!impl->file) {
    // The directory takes no new file: an existing file is rewritten in
    // place, after its room is set aside.
    if (!old) return why;
    auto f = files.openFile(target, kOpenWrite | kOpenNoFollow | (options.keep ? kOpenAppend : 0), 0);
    if (!f) return f.error();
    if (options.size && !options.keep) {
      Status room = (*f)->reserve(*options.size);
      if (!room && !room.error().is(ErrKind::Unsupported)) {
        (void)(*f)->close();
        return unchanged(room.error());
      }
    }
    impl->file = *f;
    impl->mode = Mode::InPlace;
    return std::unique_ptr<Replacement>(new Replacement(std::move(impl)));
  }
  impl->mode = !old ? Mode::Fresh : old->links > 1 ? Mode::CopyBack : Mode::Rename;
  return std::unique_ptr<Replacement>(new Replacement(std::move(impl)));
}

namespace {

// Removes the stale temporary files in dir whose names pass `ours` (which
// gives the rest of the name after the prefix, or nothing).
template <class Ours>
int removeStale(Files& files, const std::string& dir, Ours ours) {
  auto entries = files.readDir(dir);
  if (!entries) return 0;
  int removed = 0;
  for (const auto& e : *entries) {
    if ((e.type & kModeType) != 0) continue;
    auto rest = ours(e.name);
    if (!rest) continue;
    long pid = writerOf(*rest);
    if (pid <= 0 || pid == currentProcess() || processRunning(pid)) continue;
    std::string full = joinPath(dir, e.name);
    auto info = files.lstat(full);
    if (!info || !info->isRegular() || info->links > 1) continue;
    auto f = files.openFile(full, kOpenRead | kOpenNoFollow, 0);
    if (!f) continue;
    auto free = (*f)->tryLock();
    bool stale = free ? *free : free.error().is(ErrKind::Unsupported);
    if (stale && files.remove(full)) ++removed;
    (void)(*f)->close();
  }
  return removed;
}

}  // namespace

int removeStaleTemporaries(Files& files, const std::string& path, std::string_view tag) {
  auto resolved = resolveLinks(files, path);
  if (!resolved) return 0;
  std::string prefix = baseName(temporaryPrefix(*resolved, tag));
  return removeStale(files, dirName(*resolved), [&](const std::string& name) -> std::optional<std::string_view> {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return std::string_view(name).substr(prefix.size());
  });
}

int removeStaleTemporariesIn(Files& files, const std::string& dir, std::string_view tag) {
  std::string middle = "." + std::string(tag) + "-";
  return removeStale(files, dir, [&](const std::string& name) -> std::optional<std::string_view> {
    if (name.size() < 2 || name[0] != '.') return std::nullopt;
    // ".NAME.TAG-XXXXXX-PID": the tag is found from the end, as NAME may
    // hold anything.
    size_t at = name.rfind(middle);
    if (at == std::string::npos || at == 0) return std::nullopt;
    return std::string_view(name).substr(at + middle.size());
  });
}

Result<std::string> resolveLinks(Files& files, std::string path) {
  // The last round must already find something other than a link: 39 links in a row resolve, a
  // chain of 40 is refused.
  for (int i = 0; i < kMaxLinks; ++i) {
    auto info = files.lstat(path);
    if (!info || !(info->mode & kModeSymlink)) return path;
    auto target = files.readLink(path);
    if (!target) return target.error();
    if (target->empty()) return makeError("empty symbolic link");
    path = (*target)[0] == '/' ? *target : joinPath(dirName(path), *target);
  }
  return makeError("too many levels of symbolic links");
}

Status writeFileSafely(Files& files, const std::string& path, const Produce& produce,
                       std::string_view tag) {
  auto resolved = resolveLinks(files, path);
  if (!resolved) return resolved.error();
  auto old = files.lstat(*resolved);
  if (old && !old->isRegular()) return makeError("not a regular file");
  auto r = Replacement::open(files, *resolved, {.tag = tag, .perm = 0666, .keep = false, .size = std::nullopt, .removeStale = true});
  if (!r) return r.error();
  Replacement& out = **r;
  if (out.impl_->mode == Replacement::Impl::Mode::InPlace) {
    // The file itself is written: the content is made first, and its room
    // set aside before the old bytes are overwritten.
    StringWriter content;
    if (Status s = produce(content); !s) return unchanged(s.error());
    Status room = out.impl_->file->reserve(static_cast<std::int64_t>(content.text().size()));
    if (!room && !room.error().is(ErrKind::Unsupported)) return unchanged(room.error());
    if (Status s = out.write(content.text()); !s) return s;
  } else if (Status s = produce(out.writer()); !s) {
    return s;
  }
  return out.commit();
}

}  // namespace harbex
