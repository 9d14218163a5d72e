/*
 * Gives the editor its files through the host's file system. A name from the editor is first
 * turned into a host path by path(), and a name that can't be translated fails before the host is
 * asked. Reading takes a whole file into one block, and saving checks that the file may be written
 * before it is replaced. Recovery copies are found by the same host paths, through recovery_,
 * which is null until keepRecovery is given a directory. The settings file goes a simpler way: it
 * is written in place, after its directories are made.
 */
#include "Velmo/editfiles.h"

#include <algorithm>
#include <cstring>

#include "Harbex/safewrite.h"
#include "Velmo/path.h"

namespace velmo {

using harbex::ErrKind;
using harbex::FileInfo;
using harbex::makeError;
using harbex::Result;
using harbex::Status;

namespace {

const PathRules kSlash{true};

harbex::Error notRegular(const std::string& name) {
  return makeError(name + " is not a regular file");
}

}  // namespace

EditFiles::EditFiles(std::shared_ptr<harbex::Files> host) : host_(std::move(host)) {}

// toHost, when set, decides alone and dir is not used. Otherwise a name that starts with a slash
// is only cleaned and any other is joined to dir: with dir "/d", "f.txt" gives "/d/f.txt".
Result<std::string> EditFiles::path(const std::string& name) {
  if (toHost) return toHost(name);
  if (!name.empty() && name[0] == '/') return kSlash.clean(name);
  return kSlash.join(dir, name);
}

// Goes to the host path and back, so the result is a full name in the form the user types.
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
  auto entries = host_->readDir(*p);
  if (!entries) return entries.error();
  std::vector<FileEntry> out;
  for (const harbex::DirEntry& e : *entries) {
    FileEntry fe{e.name, e.isDir};
    // A link's own entry doesn't say what it leads to, so the target is asked, and a link to a
    // directory is listed as one. If that fails, as for a dangling link, the entry stays in the
    // list as it was.
    if (e.type & harbex::kModeSymlink) {
      auto target = host_->stat(kSlash.join(*p, e.name));
      if (target) fe.dir = target->isDir;
    }
    out.push_back(std::move(fe));
  }
  return out;
}

Result<BlockPtr> EditFiles::readFile(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  auto info = host_->stat(*p);
  if (!info) return info.error();
  // Checked before the open, because opening a FIFO to read can block until something writes to
  // it.
  if (info->isDir || !info->isRegular()) return notRegular(name);
  // What an interrupted save of this file left behind goes now.
  (void)harbex::removeStaleTemporaries(*host_, *p, "velmo-new");
  auto f = host_->openFile(*p, harbex::kOpenRead, 0);
  if (!f) return f.error();
  // One read of the size stat gave; the file may still grow meanwhile.
  size_t cap = static_cast<size_t>(std::max<int64_t>(info->size, 0)) + 1;
  auto block = std::make_shared<Block>(cap);
  size_t got = 0;
  for (;;) {
    // A full block must grow before the next read, since a read with no room would return 0 and
    // look like the end of the file.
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

// True also when the file doesn't exist yet, and false only when opening it is refused for lack of
// permission; other failures are errors. The open neither creates nor truncates, so the check
// leaves the contents alone.
Result<bool> EditFiles::writableHost(const std::string& p, const std::string& name) {
  auto info = host_->stat(p);
  if (!info) {
    if (info.error().is(ErrKind::NotExist)) return true;
    return info.error();
  }
  if (info->isDir || !info->isRegular()) return notRegular(name);
  auto f = host_->openFile(p, harbex::kOpenWrite, 0);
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
  return host_->stat(*p);
}

Status EditFiles::writeFile(const std::string& name, const Producer& write) {
  auto p = path(name);
  if (!p) return p.error();
  // A file the user may not write is not replaced behind its back, even
  // where its directory would allow it.
  auto w = writableHost(*p, name);
  if (!w) return w.error();
  if (!*w) return makeError("File is read-only", ErrKind::Permission);
  return harbex::writeFileSafely(*host_, *p, write, "velmo-new");
}

// EditConfig

Result<std::string> EditConfig::load() {
  auto f = host_->openFile(name_, harbex::kOpenRead, 0);
  if (!f) return f.error();
  auto data = harbex::readAll(**f);
  (void)(*f)->close();
  return data;
}

// Works up to the nearest directory that exists, then makes the missing ones on the way back down.
// The root is its own parent, which ends the recursion.
Status EditConfig::mkdirAll(const std::string& dir) {
  auto info = host_->stat(dir);
  if (info && info->isDir) return {};
  std::string parent = kSlash.dir(dir);
  if (parent != dir) {
    if (Status st = mkdirAll(parent); !st) return st;
  }
  Status st = host_->mkdir(dir, 0700);
  // The directory may have been made by another process since the stat, so Exist is no failure.
  if (!st && !st.error().is(ErrKind::Exist)) return st;
  return {};
}

Status EditConfig::save(std::string_view data) {
  if (Status st = mkdirAll(kSlash.dir(name_)); !st) return st;
  auto f = host_->openFile(name_, harbex::kOpenWrite | harbex::kOpenCreate | harbex::kOpenTruncate,
                           0600);
  if (!f) return f.error();
  auto n = (*f)->write(data);
  // Closed before the write's result is looked at, so the file is closed on both paths. The
  // write's error is the one returned if both fail.
  Status closed = (*f)->close();
  if (!n) return n.error();
  return closed;
}

void EditFiles::keepRecovery(std::string dir, std::string session) {
  // An empty dir turns recovery off, and recoveryStore() then returns null.
  recovery_ = dir.empty() ? nullptr
                          : std::make_unique<harbex::RecoveryDir>(*host_, std::move(dir), std::move(session));
}

Result<RecoveryCopy> EditFiles::loadRecovery(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  if (!recovery_) return harbex::makeError("no recovery copy", harbex::ErrKind::NotExist);
  auto copy = recovery_->load(*p);
  if (!copy) return copy.error();
  auto bytes = harbex::readAll(*copy->text);
  // The text comes as a general reader. If it is a file it is closed here, before the check below
  // can return.
  if (auto f = std::dynamic_pointer_cast<harbex::File>(copy->text)) (void)f->close();
  if (!bytes) return bytes.error();
  return RecoveryCopy{std::move(*bytes), copy->identity, copy->time};
}

Status EditFiles::removeRecovery(const std::string& name) {
  auto p = path(name);
  if (!p) return p.error();
  // With no store there is nothing to remove, which counts as done. saveRecovery fails in that
  // case, so that no caller believes a copy was kept.
  return recovery_ ? recovery_->remove(*p) : Status{};
}

Status EditFiles::saveRecovery(const std::string& name, const harbex::Produce& write) {
  auto p = path(name);
  if (!p) return p.error();
  if (!recovery_) return harbex::makeError("no place for recovery copies");
  return recovery_->save(*p, fromHost ? fromHost(*p) : *p, write);
}

Status EditFiles::discardRecovery(const std::string& name, const std::string& identity) {
  auto p = path(name);
  if (!p) return p.error();
  return recovery_ ? recovery_->discard(*p, identity) : Status{};
}

std::string editRecoveryDir(const std::string& stateDir) {
  return stateDir.empty() ? "" : kSlash.join(stateDir, "velmo");
}

std::string editConfigName(const std::function<std::string(const std::string&)>& getenv) {
  std::string base = getenv("XDG_CONFIG_HOME");
  // A variable that is set but empty counts as missing.
  if (base.empty()) {
    std::string home = getenv("HOME");
    if (home.empty()) return "";
    base = kSlash.join(home, ".config");
  }
  return kSlash.join(kSlash.join(base, "velmo"), "velmo.ini");
}

}  // namespace velmo
