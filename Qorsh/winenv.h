// The variables that batch files expect of a Windows session, defined on
// other hosts where the process environment lacks them.
#pragma once

#include <string>
#include <vector>

#include "Qorsh/drives.h"

namespace qorsh {

// What the host says about itself, in host form.
struct HostFacts {
  std::string program;  // the running qorsh
  std::string user;     // login name
  std::string hostName;
  std::string home;
  std::string tempDir;  // TMPDIR, else /tmp
  std::string machine;  // as uname names it: x86_64, aarch64, ...
  unsigned processors = 1;
};

// env with OS, COMSPEC, USERNAME, COMPUTERNAME, USERPROFILE, TEMP, TMP,
// SystemRoot, windir, PROCESSOR_ARCHITECTURE and NUMBER_OF_PROCESSORS added
// where absent (names compared without regard to case; a variable already
// set is never replaced, nor one whose fact is unknown). Paths are in
// drive-letter form. QORSH_WINDOWS_ENV=off in env adds nothing.
std::vector<std::string> withWindowsEnv(std::vector<std::string> env, const HostFacts &facts,
                                        const Drives &drives);

}  // namespace qorsh
