#include "Qorsh/winenv.h"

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

// The name of an entry "NAME=value"; empty where it has none.
std::string_view nameOf(std::string_view entry) {
  auto eq = entry.find('=');
  return eq == std::string_view::npos ? std::string_view() : entry.substr(0, eq);
}

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whether a name is want (upper-case ASCII) in upper case; ascii: whether
// the name is ASCII, so that it compares without building its upper case.
bool upperIs(std::string_view name, bool ascii, std::string_view want) {
  if (!ascii) return upper(name) == want;
  if (name.size() != want.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (asciiUpper(name[i]) != want[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> withWindowsEnv(std::vector<std::string> env, const HostFacts &facts,
                                        const Drives &drives) {
  // The entries that have a name, and whether it is ASCII.
  struct Name {
    size_t entry, size;
    bool ascii;
  };
  std::vector<Name> names;
  names.reserve(env.size() + 12);
  for (size_t i = 0; i < env.size(); ++i) {
    std::string_view name = nameOf(env[i]);
    bool ascii = isAscii(name);
    if (upperIs(name, ascii, "QORSH_WINDOWS_ENV") && lower(env[i].substr(name.size() + 1)) == "off") {
      return env;
    }
    if (!name.empty()) names.push_back({i, name.size(), ascii});
  }
  auto add = [&](const std::string &name, const std::string &value) {
    if (value.empty()) return;
    std::string want = upper(name);
    for (const Name &n : names) {
      if (upperIs(std::string_view(env[n.entry]).substr(0, n.size), n.ascii, want)) return;
    }
    env.push_back(name + "=" + value);
    names.push_back({env.size() - 1, name.size(), true});
  };
  auto path = [&](const std::string &hostPath) {
    return hostPath.empty() ? std::string() : drives.windowsPath(hostPath);
  };
  add("OS", "Windows_NT");
  add("COMSPEC", path(facts.program));
  add("USERNAME", facts.user);
  add("COMPUTERNAME", upper(facts.hostName));
  add("USERPROFILE", path(facts.home));
  std::string temp = path(facts.tempDir);
  add("TEMP", temp);
  add("TMP", temp);
  // C:\ is the root of the host: no Windows directory is there, so a
  // script that looks for one finds nothing.
  add("SystemRoot", "C:\\");
  add("windir", "C:\\");
  if (!facts.machine.empty()) add("PROCESSOR_ARCHITECTURE", architecture(facts.machine));
  if (facts.processors > 0) add("NUMBER_OF_PROCESSORS", std::to_string(facts.processors));
  return env;
}

}  // namespace qorsh
