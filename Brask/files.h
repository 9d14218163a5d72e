// What the editor needs from its host to read and write files and to keep
// recovery copies. The editor knows no paths or disks; names are the file
// names as the user gave them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Harbex/host.h"
#include "Harbex/io.h"
#include "Harbex/recovery.h"
#include "Harbex/result.h"

namespace brask {

// What the host reports of a file, to notice changes made by others.
struct FileStamp {
  std::int64_t size = 0;
  std::optional<harbex::Time> modTime;
  bool operator==(const FileStamp&) const = default;
};

// Produces the bytes of a file into a writer.
using Producer = harbex::Produce;

// A recovery copy's text and the session that kept it.
using harbex::RecoveryCopy;

class RecoveryStore {
 public:
  virtual ~RecoveryStore() = default;
  // Keeps (replaces) this session's copy of the unwritten text of `name`.
  virtual harbex::Status saveRecovery(const std::string& name, const Producer& write) = 0;
  // Keeps this session's copy up to date with what changed (a store
  // without journals writes the whole text).
  virtual harbex::Status updateRecovery(const std::string& name, const harbex::RecoveryUpdate& u) {
    return saveRecovery(name, u.text);
  }
  // The newest copy of `name` that another session kept; a not-found error
  // when there is none.
  virtual harbex::Result<RecoveryCopy> loadRecovery(const std::string& name) = 0;
  // Removes this session's copy of `name`, if there is one.
  virtual harbex::Status removeRecovery(const std::string& name) = 0;
  // Removes a copy that another session kept, once its text is safe.
  virtual harbex::Status discardRecovery(const std::string& name, const std::string& identity) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // Opens a regular file for reading; anything else (a directory, a device,
  // a pipe) is an error.
  virtual harbex::Result<std::shared_ptr<harbex::Reader>> readFile(const std::string& name) = 0;
  virtual harbex::Result<FileStamp> stat(const std::string& name) = 0;
  // Replaces the file by what `write` produces, never leaving it half
  // written; returns the name to report.
  virtual harbex::Result<std::string> writeFile(const std::string& name, const Producer& write) = 0;
  // Adds what `write` produces at the end of a regular file, making the
  // file when there is none; returns the name to report.
  virtual harbex::Result<std::string> appendFile(const std::string& name, const Producer& write) = 0;
  // Whether the user may write an existing file (a missing one: true).
  virtual bool mayWrite(const std::string& name) = 0;
  // The store of recovery copies, when the host keeps them.
  virtual RecoveryStore* recoveryStore() { return nullptr; }
};

}  // namespace brask
