/*
 * Carries out the editor's file and recovery requests on the host's file layer. Each request first
 * turns the user's name into a host path and, except in mayWrite, returns the error if that fails.
 * Reading and appending accept regular files only, while recovery calls pass the host path on to
 * the recovery directory, which keeps the copies under this session's identity.
 */
#include "Brask/hostfiles.h"

#include "Harbex/safewrite.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

// The recovery directory is built from setup_, since setup has been moved from by then; this needs
// setup_ to stay declared before recovery_.
HostFiles::HostFiles(harbex::Files& files, Setup setup)
    : files_(files), setup_(std::move(setup)), recovery_(files, setup_.recoveryDir, setup_.session) {}

harbex::Result<std::shared_ptr<harbex::Reader>> HostFiles::readFile(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  // Devices and pipes are refused before they are opened: reading one could
  // block or never end.
  auto info = files_.stat(*path);
  if (!info) return info.error();
  if (!info->isRegular()) return makeError("not a regular file");
  // What an interrupted save of this file left behind goes now.
  (void)harbex::removeStaleTemporaries(files_, *path, "qorsh-new");
  auto f = files_.openFile(*path, harbex::kOpenRead, 0);
  if (!f) return f.error();
  // Asked again of the open file, because the name may have come to mean something else since the
  // first check.
  if (auto opened = (*f)->stat(); opened && !opened->isRegular()) return makeError("not a regular file");
  return std::shared_ptr<harbex::Reader>(*f);
}

harbex::Result<FileStamp> HostFiles::stat(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  auto info = files_.stat(*path);
  if (!info) return info.error();
  return FileStamp{info->size, info->modTime};
}

harbex::Result<std::string> HostFiles::writeFile(const std::string& name, const Producer& write) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  if (Status s = harbex::writeFileSafely(files_, *path, write); !s) return s.error();
  return name;
}

harbex::Result<std::string> HostFiles::appendFile(const std::string& name, const Producer& write) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  // Only a regular file is added to: a device or a pipe could block.
  if (auto info = files_.stat(*path); info && !info->isRegular()) return makeError("not a regular file");
  // A failed stat passes the check above, so a missing file gets here and is created.
  auto f = files_.openFile(*path, harbex::kOpenWrite | harbex::kOpenAppend | harbex::kOpenCreate, 0666);
  if (!f) return f.error();
  if (auto opened = (*f)->stat(); opened && !opened->isRegular()) {
    (void)(*f)->close();
    return makeError("not a regular file");
  }
  // The file is closed even when the producer failed, and the producer's error is the one
  // reported. A failed close counts as a failed append, since data may not have been written.
  Status s = write(**f);
  Status closed = (*f)->close();
  if (!s) return s.error();
  if (!closed) return closed.error();
  return name;
}

// Says no only when the host clearly does. A name without a path or a failed check counts as
// writable, and a bad name then gets its error from the write itself.
bool HostFiles::mayWrite(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return true;
  auto may = files_.mayWrite(*path);
  return !may || *may;
}

Status HostFiles::saveRecovery(const std::string& name, const Producer& write) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  // The copy belongs to the host path; the shown path is only its label, and falls back to the
  // host path when no shownPath was given.
  return recovery_.save(*path, setup_.shownPath ? setup_.shownPath(*path) : *path, write);
}

Status HostFiles::updateRecovery(const std::string& name, const harbex::RecoveryUpdate& u) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  return recovery_.update(*path, setup_.shownPath ? setup_.shownPath(*path) : *path, u);
}

harbex::Result<RecoveryCopy> HostFiles::loadRecovery(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  return recovery_.load(*path);
}

Status HostFiles::removeRecovery(const std::string& name) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  return recovery_.remove(*path);
}

Status HostFiles::discardRecovery(const std::string& name, const std::string& identity) {
  auto path = setup_.hostPath(name);
  if (!path) return path.error();
  return recovery_.discard(*path, identity);
}

std::vector<std::string> HostFiles::recoveryFiles() { return recovery_.shownNames(); }

}  // namespace brask
