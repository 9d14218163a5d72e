// The drive map and the conversions between the three path forms: shell form
// (C:\Users\x), host form (/c/Users/x, or /home/x on POSIX hosts) and native
// form.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/paths.h"
#include "Harbex/result.h"

namespace qorsh {

class Drives {
 public:
  Drives() = default;

  // Letter is upper case 'A'..'Z'; dir is a host directory ("/c", "/").
  void set(char letter, std::string dir);
  const std::string* find(char letter) const;
  bool empty() const { return map_.empty(); }
  const std::map<char, std::string>& map() const { return map_; }

  // A typed path (absolute, relative, with or without drive) against the
  // current directory cwd (shell form) to a host path.
  harbex::Result<std::string> hostPath(std::string_view path, std::string_view cwd) const;
  // A host path to shell form; unmapped paths come back cleaned, unchanged.
  std::string windowsPath(std::string_view hostPath) const;
  // "C:", "D:", ... sorted.
  std::vector<std::string> letters() const;

 private:
  std::map<char, std::string> map_;
};

// The drive map of this host. On POSIX: C = "/" plus the entries of the
// QORSH_DRIVES variable of env ("NAME=value" entries); entries that do not
// read are described in problems (one text each) and skipped.
Drives defaultDrives(const std::vector<std::string>& env,
                     std::vector<std::string>* problems = nullptr);
// The QORSH_DRIVES reading alone: "D=/mnt/data;H=/home/ann" added to drives.
void addDriveList(Drives& drives, std::string_view list, std::vector<std::string>* problems);

// A typed path to a host path as Drives::hostPath does, except that a path
// on another drive than cwd's without a root ("D:tmp", "D:") is taken from
// that drive's own current directory, dirOf(letter) (shell form).
harbex::Result<std::string> hostPathOnDrives(const Drives& drives, std::string_view path,
                                             std::string_view cwd,
                                             const std::function<std::string(char)>& dirOf);

using harbex::cleanPath;

// POSIX search paths: "/usr/bin:/bin" to "C:\usr\bin;C:\bin" and back.
// Pieces whose drive is not mapped are left out of the host form.
std::string shellSearchPath(const Drives& drives, std::string_view colonPath);
std::string hostSearchPath(const Drives& drives, std::string_view shellPath,
                           std::string_view cwd);

}  // namespace qorsh
