/*
 * Translates paths between shell form and host form through a map from drive letters to host
 * directories. Towards the host, a typed path is joined to the current directory, cleaned as a
 * rooted path and only then put under its drive's directory, so .. cannot climb out of a drive.
 * Back to shell form, the drive with the longest directory containing the path supplies the
 * letter. The search path functions apply these conversions piece by piece, and the map has to be
 * filled first, by defaultDrives or set.
 */
#include "Qorsh/drives.h"

#include <algorithm>

#include "Harbex/strings.h"
#include "Qorsh/text.h"

#ifdef _WIN32
#include "Harbex/osfiles.h"
#endif

namespace qorsh {

namespace {

std::string replaced(std::string_view s, char from, char to) {
  std::string out(s);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

// True for C:tmp as well as C:\tmp; it says nothing about whether the path is rooted.
bool hasDrive(std::string_view p) { return p.size() >= 2 && p[1] == ':' && isAsciiLetter(p[0]); }

using harbex::splitOn;

std::string join(const std::vector<std::string>& pieces, char sep) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += sep;
    out += pieces[i];
  }
  return out;
}

// A clean rooted path under a drive's host directory: one slash between
// them, and the directory itself for the drive's root.
std::string underDir(const std::string& dir, const std::string& rooted) {
  // Both special cases avoid a stray slash: /d with / stays /d, and / with /usr gives /usr, not
  // //usr.
  if (rooted == "/") return dir;
  if (dir == "/") return rooted;
  return dir + rooted;
}

}  // namespace

// Letters are stored in upper case, so d and D are one drive, and a second set for a letter
// replaces its directory.
void Drives::set(char letter, std::string dir) { map_[asciiUpper(letter)] = std::move(dir); }

const std::string* Drives::find(char letter) const {
  auto it = map_.find(asciiUpper(letter));
  return it == map_.end() ? nullptr : &it->second;
}

namespace {

// NUL as the last element, in any case, with or without a colon or an
// extension ("C:\\out\\nul.txt"): the null device, whatever the directory.
bool namesNul(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  std::string_view last = path.substr(cut == std::string_view::npos ? 0 : cut + 1);
  // The colon of "C:\nul:" is itself the last separator and leaves an empty element, so the search
  // is repeated on the text before it.
  if (last.empty() && cut != std::string_view::npos && path[cut] == ':') {
    // "nul:" itself.
    std::string_view before = path.substr(0, cut);
    size_t c2 = before.find_last_of("\\/:");
    last = before.substr(c2 == std::string_view::npos ? 0 : c2 + 1);
  }
  while (!last.empty() && (last.back() == ' ' || last.back() == '.')) last.remove_suffix(1);
  // The stem ends at the first dot, so nul.tar.gz also names the device.
  std::string_view stem = last.substr(0, last.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return stem.size() == 3 && asciiUpper(stem[0]) == 'N' && asciiUpper(stem[1]) == 'U' &&
         asciiUpper(stem[2]) == 'L';
}

}  // namespace

harbex::Result<std::string> Drives::hostPath(std::string_view typed, std::string_view cwd) const {
#ifndef _WIN32
  // Windows itself gives the device for such a name.
  if (namesNul(typed)) return std::string("/dev/null");
#endif
  // From here on only backslashes separate, so the tests below need not look for slashes.
  std::string path = replaced(typed, '/', '\\');
  // A network path belongs to no drive: \\srv\share becomes //srv/share, and . or .. parts are
  // left as they are.
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    return std::string(1, '/').append(replaced(std::string_view(path).substr(1), '\\', '/'));
  }

  // Stays 0 when cwd has no drive. A path without a drive then has none either and ends in the
  // error below.
  char curDrive = 0;
  std::string_view curRest = cwd;
  if (hasDrive(cwd)) {
    curDrive = asciiUpper(cwd[0]);
    curRest = cwd.substr(2);
  }
  char drive = 0;
  std::string_view rest = path;
  if (hasDrive(path)) {
    drive = asciiUpper(path[0]);
    rest = rest.substr(2);
  }

  std::string chosen;
  bool fromRoot = !rest.empty() && rest[0] == '\\';
  // Each branch leaves a path from the drive's root in chosen. In C:\Users, both x and C:x give
  // \Users\x, while \x gives \x.
  if (drive == 0) {
    drive = curDrive;
    if (rest.empty()) {
      chosen = std::string(curRest) + "\\";
    } else if (!fromRoot) {
      chosen = std::string(curRest) + "\\" + std::string(rest);
    } else {
      chosen = rest;
    }
  } else if (fromRoot) {
    chosen = rest;
  } else if (drive == curDrive) {
    chosen = std::string(curRest) + "\\" + std::string(rest);
  } else {
    // The directory of another drive is not known here, so D:tmp starts at its root.
    // hostPathOnDrives avoids this case by passing that drive's directory as cwd.
    chosen = std::string(1, '\\').append(rest);
  }

  const std::string* dir = drive ? find(drive) : nullptr;
  if (!dir) {
    return harbex::makeError("The system cannot find the drive specified.",
                             harbex::ErrKind::NotExist);
  }
  // The added slash makes cleanPath stop .. at the drive's root: with D as /mnt/data, D:\..
  // becomes / and then /mnt/data.
  return underDir(*dir, cleanPath(std::string(1, '/').append(replaced(chosen, '\\', '/'))));
}

std::string Drives::windowsPath(std::string_view hostPath) const {
  if (hostPath.size() >= 2 && hostPath[0] == '/' && hostPath[1] == '/') {
    return replaced(hostPath, '/', '\\');
  }
  std::string path = cleanPath(hostPath);

  // Longer directories first, so that the deepest drive wins; one drive
  // needs no order.
  std::vector<std::pair<char, const std::string*>> order;
  order.reserve(map_.size());
  for (const auto& [letter, dir] : map_) order.emplace_back(letter, &dir);
  if (order.size() > 1) {
    // The sort is stable and the map is ordered by letter, so of two drives with directories of
    // equal length the earlier letter is tried first.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return a.second->size() > b.second->size();
    });
  }

  for (const auto& [letter, dirp] : order) {
    const std::string& dir = *dirp;
    bool begins = path.compare(0, dir.size(), dir) == 0;
    // The character after the directory must be a slash, or /cd would be taken as lying in /c. A
    // drive at / matches everything.
    bool matches = path == dir || dir == "/" || (begins && path.size() > dir.size() &&
                                                 path[dir.size()] == '/');
    if (!matches) continue;
    std::string_view rest = path;
    if (begins) rest.remove_prefix(dir.size());
    // Under /c the rest still begins with a slash, under / it does not. Both must end up as one
    // backslash after the colon.
    if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    return std::string(1, letter) + ":\\" + replaced(rest, '/', '\\');
  }
  return path;
}

std::vector<std::string> Drives::letters() const {
  std::vector<std::string> out;
  for (const auto& [letter, dir] : map_) out.push_back(std::string(1, letter) + ":");
  return out;
}

// A bad entry is skipped and the others are still read; problems may be null. A later entry for
// the same letter wins.
void addDriveList(Drives& drives, std::string_view list, std::vector<std::string>* problems) {
  for (std::string_view entry : splitOn(list, ';')) {
    if (entry.empty()) continue;
    bool reads = entry.size() >= 3 && isAsciiLetter(entry[0]) && entry[1] == '=' && entry[2] == '/';
    if (!reads) {
      if (problems) {
        problems->push_back("QORSH_DRIVES: \"" + std::string(entry) +
                            "\" is not of the form LETTER=/directory");
      }
      continue;
    }
    // Cleaning drops a trailing slash, which windowsPath relies on when it looks for the slash
    // just after the directory.
    drives.set(entry[0], cleanPath(entry.substr(2)));
  }
}

#ifdef _WIN32

// Every existing drive X stands for the host directory "/x"; the file layer
// lists them as the entries of the host root.
Drives defaultDrives(const std::vector<std::string>&, std::vector<std::string>*) {
  Drives drives;
  if (auto entries = harbex::OSFiles().readDir("/")) {
    for (const auto& e : *entries) {
      // Only names of one character are taken as drives.
      if (e.name.size() == 1) {
        drives.set(asciiUpper(e.name[0]), "/" + std::string(1, asciiLower(e.name[0])));
      }
    }
  }
  // Keeps the map from being empty when the root cannot be read or lists no drive.
  if (drives.empty()) drives.set('C', "/c");
  return drives;
}

#else

Drives defaultDrives(const std::vector<std::string>& env, std::vector<std::string>* problems) {
  Drives drives;
  // Set before the list is read, so that an entry for C can replace it.
  drives.set('C', "/");
  constexpr std::string_view kVar = "QORSH_DRIVES=";
  // Only the first matching variable counts. The = in kVar keeps longer names with the same
  // beginning out.
  auto it = std::find_if(env.begin(), env.end(),
                         [&](const std::string& entry) { return entry.starts_with(kVar); });
  if (it != env.end()) addDriveList(drives, std::string_view(*it).substr(kVar.size()), problems);
  return drives;
}

#endif

harbex::Result<std::string> hostPathOnDrives(const Drives& drives, std::string_view path,
                                             std::string_view cwd,
                                             const std::function<std::string(char)>& dirOf) {
  bool rooted = path.size() > 2 && (path[2] == '\\' || path[2] == '/');
  bool sameDrive = hasDrive(cwd) && hasDrive(path) && asciiUpper(cwd[0]) == asciiUpper(path[0]);
  if (hasDrive(path) && !rooted && !sameDrive) {
    // dirOf gives a directory on the path's own drive, so hostPath sees the same drive: D:sub with
    // D:\tmp becomes \tmp\sub under D.
    return drives.hostPath(path, dirOf(asciiUpper(path[0])));
  }
  return drives.hostPath(path, cwd);
}

std::string shellSearchPath(const Drives& drives, std::string_view colonPath) {
  std::vector<std::string> pieces;
  for (std::string_view piece : splitOn(colonPath, ':')) {
    if (!piece.empty()) pieces.push_back(drives.windowsPath(piece));
  }
  return join(pieces, ';');
}

std::string hostSearchPath(const Drives& drives, std::string_view shellPath,
                           std::string_view cwd) {
  std::vector<std::string> pieces;
  // Empty pieces are dropped and relative ones become absolute: rel in C:\home gives /home/rel
  // when C is /.
  for (std::string_view piece : splitOn(shellPath, ';')) {
    if (piece.empty()) continue;
    if (auto host = drives.hostPath(piece, cwd)) pieces.push_back(std::move(*host));
  }
  return join(pieces, ':');
}

}  // namespace qorsh
