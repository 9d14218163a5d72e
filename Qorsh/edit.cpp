// EDIT: Velmo on the full-screen terminal. The editor sees names in the
// shell's form (drive letters, backslashes) and keeps its settings under the
// user's profile.
#include "Qorsh/edit.h"

#include <memory>
#include <string>
#include <string_view>

#include "Qorsh/args.h"
#include "Qorsh/builtins.h"
#include "Qorsh/check.h"
#include "Qorsh/shell.h"
#include "Qorsh/userdirs.h"
#include "Velmo/editargs.h"
#include "Velmo/editfiles.h"

namespace qorsh {

namespace {

// The host's files as the editor sees them: names in the shell's form,
// taken relative to the current directory.
std::shared_ptr<velmo::EditFiles> shellFiles(const Shell& sh) {
  auto files = std::make_shared<velmo::EditFiles>(sh.host.files);
  files->toHost = [&sh](const std::string& name) { return sh.hostPath(name); };
  files->fromHost = [&sh](const std::string& path) { return sh.drives.windowsPath(path); };
  files->driveList = [&sh] { return sh.drives.letters(); };
  return files;
}

void failEdit(Shell& sh, const std::string& message) {
  sh.errorln("EDIT: " + message);
  sh.errorlevel = 1;
}

}  // namespace

std::string editSettingsFile(const Shell& sh) {
  return velmo::editConfigName([&](const std::string& name) -> std::string {
    if (name == "XDG_CONFIG_HOME") return absoluteHostVar(sh, name);
    if (name != "HOME") return "";
    std::string profile = sh.getVar("USERPROFILE").value_or("");
    if (profile.empty()) return absoluteHostVar(sh, "HOME");
    auto path = sh.hostPath(profile);
    return path ? *path : "";
  });
}

void biEdit(Shell& sh, std::string_view args) {
  auto parsed = velmo::parseEditArgs(unquoteArgs(splitAtBlanks(args)));
  if (!parsed) return failEdit(sh, parsed.error().message);
  std::shared_ptr<velmo::EditFiles> files;
  std::shared_ptr<velmo::Config> config;
  if (sh.host.files) {
    files = shellFiles(sh);
    std::string name = editSettingsFile(sh);
    if (!name.empty()) config = std::make_shared<velmo::EditConfig>(sh.host.files, name);
    files->keepRecovery(velmo::editRecoveryDir(userStateDir(sh)));
  }
  // New files get the host's line ends: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
  constexpr bool kNewFilesCrlf = true;
#else
  constexpr bool kNewFilesCrlf = false;
#endif
  if (harbex::Status st =
          velmo::runEdit(sh.terminals, files, config, *parsed, kNewFilesCrlf,
                         checkForEditor<velmo::CheckFinding>);
      !st) {
    return failEdit(sh, st.error().message);
  }
  sh.errorlevel = 0;
}

}  // namespace qorsh
