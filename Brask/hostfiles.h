// The editor's files on the host's file layer: names mapped to host paths,
// only regular files read, files replaced safely, and recovery copies kept
// in a private directory. Each copy carries the identity of the session that
// wrote it, so two editors on one file never remove each other's copies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Brask/files.h"
#include "Harbex/host.h"
#include "Harbex/recovery.h"

namespace brask {

class HostFiles : public Files, public RecoveryStore {
 public:
  struct Setup {
    // The host path of a name as the user gave it.
    std::function<harbex::Result<std::string>(const std::string&)> hostPath;
    // How a host path is shown in the list of recoverable files.
    std::function<std::string(const std::string&)> shownPath;
    // Where recovery copies live (host path); empty: none are kept.
    std::string recoveryDir;
    // This session's identity; empty: a random one.
    std::string session;
  };
  HostFiles(harbex::Files& files, Setup setup);

  harbex::Result<std::shared_ptr<harbex::Reader>> readFile(const std::string& name) override;
  harbex::Result<FileStamp> stat(const std::string& name) override;
  harbex::Result<std::string> writeFile(const std::string& name, const Producer& write) override;
  harbex::Result<std::string> appendFile(const std::string& name, const Producer& write) override;
  bool mayWrite(const std::string& name) override;
  RecoveryStore* recoveryStore() override { return recovery_.enabled() ? this : nullptr; }

  harbex::Status saveRecovery(const std::string& name, const Producer& write) override;
  harbex::Status updateRecovery(const std::string& name, const harbex::RecoveryUpdate& u) override;
  harbex::Result<RecoveryCopy> loadRecovery(const std::string& name) override;
  harbex::Status removeRecovery(const std::string& name) override;
  harbex::Status discardRecovery(const std::string& name, const std::string& identity) override;

  // The names of the files that have recovery copies, as shownPath gave
  // them, in the order of the directory.
  std::vector<std::string> recoveryFiles();
  const std::string& session() const { return recovery_.session(); }

 private:
  harbex::Files& files_;
  Setup setup_;
  harbex::RecoveryDir recovery_;
};

using harbex::recoveryBaseName;

}  // namespace brask
