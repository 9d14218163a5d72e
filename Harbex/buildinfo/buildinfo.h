// What is known about this build: the program's version, the commit and time
// of its source, the build time and the same facts for each of our own
// libraries linked into it; and the version lines made from them.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace harbex::buildinfo {

using Time = std::chrono::system_clock::time_point;

// The build information the build embeds.
struct Replacement {
  std::string path;
  std::string version;
};

struct Dependency {
  std::string path;
  std::string version;
  std::optional<Replacement> replace;
};

struct BuildInfo {
  std::string path;  // the main module
  std::map<std::string, std::string> settings;  // vcs.revision, vcs.time, vcs.modified
  std::vector<Dependency> deps;
};

struct Module {
  std::string path;
  std::string name;  // the last element of Path
  std::string version;
  std::string commit;  // at most 7 characters
  std::optional<buildinfo::Time> time;
  bool modified = false;
  bool local = false;  // built from a working copy, not a published version
};

struct Info {
  std::string path;
  std::string name;
  std::string version;
  std::string commit;  // at most 7 characters
  std::optional<buildinfo::Time> time;
  bool modified = false;
  std::optional<buildinfo::Time> built;
  std::vector<Module> modules;

  // "qorsh version: 0.1.0 (a1b2c3d) built: 2026-10-25 02:17", no line break.
  std::string line() const;
  // "Application:" with one row, then "Dependencies:" with one row each.
  std::string verbose() const;
};

// One entry of the module stamp.
struct StampEntry {
  std::string commit;
  buildinfo::Time time;
  bool modified = false;
};

// The module paths that are our own libraries start with one of these.
extern const std::vector<std::string> ownPrefixes;

// The information embedded in this program.
Info readInfo(std::string_view name, std::string_view version);
Info infoFrom(const BuildInfo* bi, std::string_view name, std::string_view version,
          std::string_view builtText, std::string_view stampText);

std::string row(size_t width, std::string_view path, std::string_view name,
                std::string_view version, std::string_view commit,
                std::optional<Time> time, bool modified, bool local);

struct Pseudo {
  std::string label;
  std::string commit;
  std::optional<Time> time;
};
// A published pseudo-version (v0.0.0-20261023003001-a1b2c3d4e5f6) read as a
// label, a commit and a time; any other version comes back as it is.
Pseudo pseudo(std::string_view version);
// 1.2.3 gives 1.2.2; a last piece that is 0 or not a number leaves it.
std::string previous(std::string_view version);

// "path=commit@time[+];..." by module path.
std::unordered_map<std::string, StampEntry> parseStamp(std::string_view stamp);

// RFC 3339 ("2026-10-25T02:17:05Z", "...+02:00", fractions allowed).
std::optional<Time> parseRFC3339(std::string_view text);
// UTC as "YYYY-MM-DD HH:MM".
std::string formatMinute(Time t);

}  // namespace harbex::buildinfo
