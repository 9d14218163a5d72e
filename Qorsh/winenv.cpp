#include "Qorsh/winenv.h"

#include <set>
#include <string_view>

#include "Qorsh/text.h"

namespace qorsh {
namespace {

// The processor names Windows uses for the machines uname names.
std::string architecture(std::string_view machine) {
  if (machine == "x86_64" || machine == "amd64") return "AMD64";
  if (machine == "aarch64" || machine == "arm64") return "ARM64";
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return "x86";
  return upper(machine);
}

}  // namespace

std::vector<std::string> withWindowsEnv(std::vector<std::string> env, const HostFacts &facts,
                                        const Drives &drives) {
  std::set<std::string> present;
  for (const std::string &entry : env) {
    auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string name = upper(std::string_view(entry).substr(0, eq));
    if (name == "QORSH_WINDOWS_ENV" && lower(entry.substr(eq + 1)) == "off") return env;
    present.insert(std::move(name));
  }
  auto add = [&](const std::string &name, const std::string &value) {
    if (value.empty() || present.count(upper(name))) return;
    env.push_back(name + "=" + value);
    present.insert(upper(name));
  };
  auto path = [&](const std::string &hostPath) {
    return hostPath.empty() ? std::string() : drives.windowsPath(hostPath);
  };
  add("OS", "Windows_NT");
  add("COMSPEC", path(facts.program));
  add("USERNAME", facts.user);
  add("COMPUTERNAME", upper(facts.hostName));
  add("USERPROFILE", path(facts.home));
  add("TEMP", path(facts.tempDir));
  add("TMP", path(facts.tempDir));
  // C:\ is the root of the host: no Windows directory is there, so a
  // script that looks for one finds nothing.
  add("SystemRoot", "C:\\");
  add("windir", "C:\\");
  if (!facts.machine.empty()) add("PROCESSOR_ARCHITECTURE", architecture(facts.machine));
  if (facts.processors > 0) add("NUMBER_OF_PROCESSORS", std::to_string(facts.processors));
  return env;
}

}  // namespace qorsh
