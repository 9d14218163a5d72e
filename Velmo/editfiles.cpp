#include "Velmo/editfiles.h"

#include <algorithm>
#include <cstring>

#include "Velmo/path.h"

namespace velmo {

using harbex::ErrKind;
using harbex::FileInfo;
using harbex::makeError;
using harbex::Result;
using harbex::Status;

namespace {

const PathRules kSlash{true};

constexpr int kMaxLinks = 40;
constexpr harbex::FileMode kKeptBits =
    harbex::kModePerm | harbex::kModeSetuid | harbex::kModeSetgid | harbex::kModeSticky;

harbex::Error notRegular(const std::string& name) {
  return makeError(name + " is not a regular file");
}

std::string hex8(uint64_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 15];
  return s;
}

}  // namespace

EditFiles::EditFiles(std::shared_ptr<harbex::Files> host)
    : host_(std::move(host)), random_(std::random_device{}()) {}

Result<std::string> EditFiles::path(const std::string& name) {
  if (toHost) return toHost(name);
  if (!name.empty() && name[0] == '/') return kSlash.clean(name);
  return kSlash.join(dir, name);
}

Result<std::string> EditFiles::abs(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  if (fromHost) return fromHost(*p);
  return *p;
}

std::vector<std::string> EditFiles::drives() {
  return driveList ? driveList() : std::vector<std::string>{};
}

Result<std::vector<FileEntry>> EditFiles::readDir(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  auto entries = host_->ReadDir(*p);
  if (!entries) return entries.error();
  std::vector<FileEntry> out;
  for (const harbex::DirEntry& e : *entries) {
    FileEntry fe{e.name, e.isDir};
    if (e.type & harbex::kModeSymlink) {
      auto target = host_->Stat(kSlash.join(*p, e.name));
      if (target) fe.dir = target->isDir;
    }
    out.push_back(std::move(fe));
  }
  return out;
}

Result<BlockPtr> EditFiles::readFile(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  auto info = host_->Stat(*p);
  if (!info) return info.error();
  if (info->isDir || !info->isRegular()) return notRegular(name);
  auto f = host_->OpenFile(*p, harbex::kOpenRead, 0);
  if (!f) return f.error();
  // One read of the size stat gave; the file may still grow meanwhile.
  size_t cap = static_cast<size_t>(std::max<int64_t>(info->size, 0)) + 1;
  auto block = std::make_shared<Block>(cap);
  size_t got = 0;
  for (;;) {
    if (got == cap) {
      auto bigger = std::make_shared<Block>(cap * 2);
      std::memcpy(bigger->data(), block->data(), got);
      block = std::move(bigger);
      cap *= 2;
    }
    auto n = (*f)->read(block->data() + got, cap - got);
    if (!n) {
      (void)(*f)->close();
      return n.error();
    }
    if (*n == 0) break;
    got += *n;
  }
  (void)(*f)->close();
  block->shrink(got);
  return BlockPtr(std::move(block));
}

Result<bool> EditFiles::writableHost(const std::string& p, const std::string& name) {
  auto info = host_->Stat(p);
  if (!info) {
    if (info.error().is(ErrKind::NotExist)) return true;
    return info.error();
  }
  if (info->isDir || !info->isRegular()) return notRegular(name);
  auto f = host_->OpenFile(p, harbex::kOpenWrite, 0);
  if (!f) {
    if (f.error().is(ErrKind::Permission)) return false;
    return f.error();
  }
  (void)(*f)->close();
  return true;
}

Result<bool> EditFiles::writable(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  return writableHost(*p, name);
}

Result<FileInfo> EditFiles::stat(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  return host_->Stat(*p);
}

Result<std::string> EditFiles::resolveLinks(std::string p) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    auto info = host_->Lstat(p);
    if (!info) {
      if (info.error().is(ErrKind::NotExist)) return p;
      return info.error();
    }
    if (!(info->mode & harbex::kModeSymlink)) return p;
    auto target = host_->Readlink(p);
    if (!target) return target.error();
    p = kSlash.isAbs(*target) ? kSlash.clean(*target) : kSlash.join(kSlash.dir(p), *target);
  }
  return makeError("too many levels of symbolic links");
}

Status EditFiles::writeFile(const std::string& name, const Producer& write) {
  auto p = path(name);
  if (!p) return p.error();
  auto target = resolveLinks(*p);
  if (!target) return target.error();
  auto old = host_->Lstat(*target);
  if (!old && !old.error().is(ErrKind::NotExist)) return old.error();
  if (old) {
    if (old->isDir || !old->isRegular()) return notRegular(name);
    auto w = writableHost(*target, name);
    if (!w) return w.error();
    if (!*w) return makeError("File is read-only", ErrKind::Permission);
    // Renaming over a file with other names would split it from them.
    if (old->links > 1) return writeInPlace(*target, write);
  }
  bool fallBack = false;
  Status st = replaceByRename(*target, old ? &*old : nullptr, write, fallBack);
  if (!st && fallBack) return writeInPlace(*target, write);
  return st;
}

// Writes a temporary file beside the target, with the target's owner and
// permission bits, makes it durable and renames it over the target. When
// the directory cannot be written or the owner cannot be kept, sets
// fallBack (the caller then writes in place).
Status EditFiles::replaceByRename(const std::string& target, const FileInfo* old,
                                  const Producer& write, bool& fallBack) {
  std::string dirOf = kSlash.dir(target);
  std::string prefix = "." + kSlash.base(target) + ".velmo-new-";
  std::string temp;
  std::shared_ptr<harbex::File> file;
  for (int attempt = 0; !file; ++attempt) {
    temp = kSlash.join(dirOf, prefix + hex8(random_()));
    auto f = host_->OpenFile(temp,
                             harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenExclusive |
                                 harbex::kOpenNoFollow,
                             old ? 0600 : 0666);
    if (f) {
      file = *f;
    } else if (!f.error().is(ErrKind::Exist) || attempt >= 16) {
      fallBack = old && f.error().is(ErrKind::Permission);
      return f.error();
    }
  }
  bool closed = false;
  auto fail = [&](harbex::Error e) -> Status {
    if (!closed) (void)file->close();
    (void)host_->Remove(temp);
    return e;
  };
  if (old) {
    auto mine = host_->Lstat(temp);
    if (!mine) return fail(mine.error());
    if (old->uid >= 0 && (mine->uid != old->uid || mine->gid != old->gid)) {
      Status own = file->chown(old->uid, old->gid);
      if (!own) {
        fallBack = true;
        return fail(own.error());
      }
    }
    Status mode = file->chmod(old->mode & kKeptBits);
    if (!mode) {
      fallBack = true;
      return fail(mode.error());
    }
  }
  if (Status st = write(*file); !st) return fail(st.error());
  if (Status st = file->sync(); !st) return fail(st.error());
  closed = true;
  if (Status st = file->close(); !st) return fail(st.error());
  if (Status st = host_->Rename(temp, target); !st) return fail(st.error());
  return {};
}

// Writes over the file itself, once the whole new content is ready.
Status EditFiles::writeInPlace(const std::string& target, const Producer& write) {
  harbex::StringWriter content;
  if (Status st = write(content); !st) return st;
  auto f = host_->OpenFile(target, harbex::kOpenWrite | harbex::kOpenTruncate, 0);
  if (!f) return f.error();
  auto n = (*f)->write(content.text());
  Status synced = n ? (*f)->sync() : Status(n.error());
  Status closed = (*f)->close();
  if (!synced) return synced;
  return closed;
}

// EditConfig

Result<std::string> EditConfig::load() {
  auto f = host_->OpenFile(name_, harbex::kOpenRead, 0);
  if (!f) return f.error();
  auto data = harbex::readAll(**f);
  (void)(*f)->close();
  return data;
}

Status EditConfig::mkdirAll(const std::string& dir) {
  auto info = host_->Stat(dir);
  if (info && info->isDir) return {};
  std::string parent = kSlash.dir(dir);
  if (parent != dir) {
    if (Status st = mkdirAll(parent); !st) return st;
  }
  Status st = host_->Mkdir(dir, 0700);
  if (!st && !st.error().is(ErrKind::Exist)) return st;
  return {};
}

Status EditConfig::save(std::string_view data) {
  if (Status st = mkdirAll(kSlash.dir(name_)); !st) return st;
  auto f = host_->OpenFile(name_, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenTruncate,
                           0600);
  if (!f) return f.error();
  auto n = (*f)->write(data);
  Status closed = (*f)->close();
  if (!n) return n.error();
  return closed;
}

std::string editConfigName(const std::function<std::string(const std::string&)>& getenv) {
  std::string base = getenv("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = getenv("HOME");
    if (home.empty()) return "";
    base = kSlash.join(home, ".config");
  }
  return kSlash.join(kSlash.join(base, "velmo"), "velmo.ini");
}

}  // namespace velmo
