// The editor's files on top of the host's file system, as the EDIT command
// gives them: names in the shell's form translated to host paths, files
// read once, and saves that never leave a half-written file behind (the
// host's safe replacement, with ".velmo-new" temporary files).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/recovery.h"
#include "Velmo/files.h"
#include "Velmo/options.h"

namespace velmo {

class EditFiles : public Files, public RecoveryStore {
 public:
  explicit EditFiles(std::shared_ptr<harbex::Files> host);

  // A name as the editor sees it to a host path (the shell's translation,
  // relative to its current directory). Without it, names are host paths
  // taken relative to dir.
  std::function<harbex::Result<std::string>(const std::string&)> toHost;
  // A host path back to the shell's form. Without it, names use slash
  // rules.
  std::function<std::string(const std::string&)> fromHost;
  std::function<std::vector<std::string>()> driveList;
  std::string dir;

  harbex::Result<std::string> abs(const std::string& name) override;
  std::vector<std::string> drives() override;
  harbex::Result<std::vector<FileEntry>> readDir(const std::string& dir) override;
  harbex::Result<BlockPtr> readFile(const std::string& name) override;
  harbex::Status writeFile(const std::string& name, const Producer& write) override;
  harbex::Result<bool> writable(const std::string& name) override;
  harbex::Result<harbex::FileInfo> stat(const std::string& name) override;
  bool slashNames() override { return !fromHost; }

  // Keeps recovery copies in dir (a host path), made private; session names
  // this session's copies (empty: a random identity).
  void keepRecovery(std::string dir, std::string session = {});
  RecoveryStore* recoveryStore() override { return recovery_ ? this : nullptr; }
  harbex::Result<RecoveryCopy> loadRecovery(const std::string& name) override;
  harbex::Status removeRecovery(const std::string& name) override;
  harbex::Status saveRecovery(const std::string& name, const harbex::Produce& write) override;
  harbex::Status discardRecovery(const std::string& name, const std::string& identity) override;

 private:
  harbex::Result<std::string> path(const std::string& name);
  harbex::Result<bool> writableHost(const std::string& p, const std::string& name);

  std::shared_ptr<harbex::Files> host_;
  std::unique_ptr<harbex::RecoveryDir> recovery_;
};

// The settings file through the host's file system.
class EditConfig : public Config {
 public:
  EditConfig(std::shared_ptr<harbex::Files> host, std::string name)
      : host_(std::move(host)), name_(std::move(name)) {}
  harbex::Result<std::string> load() override;
  // Makes the missing directories (mode 0700), then writes the file (0600).
  harbex::Status save(std::string_view data) override;

 private:
  harbex::Status mkdirAll(const std::string& dir);

  std::shared_ptr<harbex::Files> host_;
  std::string name_;
};

// The settings file's host path: under XDG_CONFIG_HOME, else under HOME's
// .config, as velmo/velmo.ini; empty when neither is known.
std::string editConfigName(const std::function<std::string(const std::string&)>& getenv);

// The directory of the recovery copies: velmo in the user's state directory
// (the one the prompt's history and VI's copies are kept in); empty when
// there is none.
std::string editRecoveryDir(const std::string& stateDir);

}  // namespace velmo
