// CD (CHDIR), MD (MKDIR), RD (RMDIR), PUSHD, POPD and TREE.
#include <vector>

#include "Qorsh/builtins.h"
#include "Qorsh/fileops.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

using harbex::ErrKind;
using harbex::Files;

// The operands are joined with one space, so an unquoted name such as My Docs is looked up as one
// path. A directory on another drive is only remembered for that drive unless /D is given.
void biCd(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "CD"));
  std::string path;
  for (const auto& op : a.operands()) {
    if (!path.empty()) path += ' ';
    path += op;
  }
  path = std::string(trimBlanks(path));
  // If no operand was found but the text does not begin with a slash, that text is the path. Text
  // that begins with a slash counts as switches and leaves the path empty, which prints the
  // current directory.
  if (a.operands().empty()) {
    std::string_view whole = trimBlanks(args);
    if (!whole.empty() && whole[0] != '/') path = std::string(whole);
  }
  const bool anyDrive = a.has("D");
  if (path.empty()) {
    sh.out(forOutput(sh, sh.cwd) + "\r\n");
    return;
  }
  // A bare drive shows that drive's current directory.
  if (path.size() == 2 && path[1] == ':' && !anyDrive) {
    if (!isAsciiLetter(path[0]) || !sh.drives.find(path[0])) {
      return fail(sh, "The system cannot find the drive specified.");
    }
    sh.out(forOutput(sh, sh.driveDir(path[0])) + "\r\n");
    return;
  }
  auto host = sh.hostPath(path);
  // A failed conversion is carried over as a failed stat, so one test below covers both an
  // unmapped drive and a missing directory.
  auto fi = host ? sh.host.files->stat(*host) : harbex::Result<harbex::FileInfo>(host.error());
  if (!fi) return fail(sh, kPathNotFound);
  if (!fi->isDir) return fail(sh, "The directory name is invalid.");
  // Going through the host path and back drops any . and .. parts and gives the letter of the
  // deepest drive that holds the directory, which may not be the letter typed.
  std::string win = sh.drives.windowsPath(*host);
  if (!anyDrive && !win.empty() && !sh.cwd.empty() &&
      asciiUpper(win[0]) != asciiUpper(sh.cwd[0])) {
    // Another drive: its own directory changes, the current drive stays
    // (CD /D changes to it).
    sh.setDriveDir(win);
    return;
  }
  sh.setCwd(std::move(win));
  sh.errorlevel = 0;
}

// Goes to the directory remembered for the drive. An unmapped letter fails before cwd is touched.
void changeDrive(Shell& sh, char letter) {
  if (!sh.drives.find(letter)) return fail(sh, "The system cannot find the drive specified.");
  std::string dir = sh.driveDir(letter);
  // A directory that has gone since leaves the drive's root.
  auto host = sh.hostPath(dir);
  auto fi = host ? sh.host.files->stat(*host) : harbex::Result<harbex::FileInfo>(host.error());
  if (!fi || !fi->isDir) dir = std::string{asciiUpper(letter), ':', '\\'};
  sh.setCwd(std::move(dir));
}

// Each operand is handled on its own: a failure is reported and the next one is still tried.
// Missing parents are created too.
void biMd(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "MD"));
  if (a.operands().empty()) return fail(sh, kSyntaxError);
  Files& fs = *sh.host.files;
  for (const auto& op : a.operands()) {
    auto host = sh.hostPath(op);
    if (!host) {
      fail(sh, kPathNotFound);
      continue;
    }
    // lstat does not follow links, so a link whose target is gone also counts as an existing name.
    if (fs.lstat(*host)) {
      fail(sh, "A subdirectory or file " + op + " already exists.");
      continue;
    }
    std::vector<std::string> missing;
    // Climbs until a parent exists, collecting deepest first. With only a present, a/b/c gives
    // a/b/c, then a/b, and the reverse loop creates a/b before a/b/c. The tests for / and . end
    // the climb where there is no parent left to take.
    for (std::string p = *host; p != "/" && p != "." && !fs.lstat(p); p = dirName(p)) {
      missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      auto st = fs.mkdir(*it, 0777);
      // Exist is accepted because something else may have made the directory since the lstat.
      // Another error gives up this operand but leaves the parents already made.
      if (!st && !st.error().is(ErrKind::Exist)) {
        fail(sh, kPathNotFound);
        break;
      }
    }
  }
}

void biRd(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "RD"));
  if (a.operands().empty()) return fail(sh, kSyntaxError);
  Files& fs = *sh.host.files;
  const bool tree = a.has("S");
  for (const auto& op : a.operands()) {
    auto host = sh.hostPath(op);
    auto fi = host ? fs.stat(*host) : harbex::Result<harbex::FileInfo>(host.error());
    if (!fi) {
      fail(sh, kFileNotFound);
      continue;
    }
    if (!fi->isDir) {
      fail(sh, "The directory name is invalid.");
      continue;
    }
    // isDriveRoot must stay on the left: when it is true, removeTree is not called at all. A
    // refused root and a failed removal give the same message.
    if (tree) {
      // "rd /s /q %UNSET%\" must never reach the whole disk.
      if (isDriveRoot(sh, *host) || !removeTree(fs, *host)) fail(sh, kAccessDenied);
    } else if (!fs.remove(*host)) {
      sh.errorln("The directory is not empty.");
    }
  }
}

// Without an operand it lists the saved directories, newest first, which is the order POPD returns
// to them. Otherwise only the first operand is used, and no /D is needed to reach another drive.
void biPushd(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "PUSHD"));
  if (a.operands().empty()) {
    std::string out;
    for (auto it = sh.dirStack.rbegin(); it != sh.dirStack.rend(); ++it) {
      out += forOutput(sh, *it) + "\r\n";
    }
    sh.out(out);
    return;
  }
  auto host = sh.hostPath(a.operands()[0]);
  auto fi = host ? sh.host.files->stat(*host) : harbex::Result<harbex::FileInfo>(host.error());
  if (!fi || !fi->isDir) return fail(sh, kPathNotFound);
  // The old directory is saved after the checks, so a failed PUSHD leaves the stack alone, and
  // before setCwd replaces it.
  sh.dirStack.push_back(sh.cwd);
  sh.setCwd(sh.drives.windowsPath(*host));
  sh.errorlevel = 0;
}

// With nothing saved it does nothing and leaves errorlevel as it was.
void biPopd(Shell& sh, std::string_view) {
  if (sh.dirStack.empty()) return;
  sh.setCwd(std::move(sh.dirStack.back()));
  sh.dirStack.pop_back();
  sh.errorlevel = 0;
}

namespace {

// Every piece is four columns wide, as is kBlankPiece, so that deeper levels line up whichever
// pieces make up their prefix.
struct TreePieces {
  std::string_view branch, lastBranch, through;
};
constexpr TreePieces kBoxPieces{"\u251c\u2500\u2500\u2500", "\u2514\u2500\u2500\u2500",
                                "\u2502   "};
constexpr TreePieces kAsciiPieces{"+---", "\\---", "|   "};
constexpr std::string_view kBlankPiece = "    ";

// One directory of the drawing: its handle (null when it could not be
// opened, or for a link that is shown but not entered), its
// subdirectories still to draw and the prefix of its lines.
struct TreeLevel {
  std::vector<std::string> subdirs;
  // Index of the next subdirectory to draw; the level is finished when it equals the size of
  // subdirs.
  size_t next = 0;
  std::shared_ptr<harbex::Dir> dir;
  std::string prefix;
};

// Reads a directory for the drawing: its files (written at once with /F)
// and its subdirectories. Links to directories are drawn as directories
// but not entered.
TreeLevel readLevel(std::shared_ptr<harbex::Dir> dir, std::string prefix, bool withFiles,
                    const TreePieces& pieces, OutputBuffer& out,
                    std::vector<bool>* entered) {
  // A null handle or an unreadable directory gives a level without subdirectories, so its name
  // stays in the drawing with nothing below it.
  TreeLevel level{{}, 0, dir, std::move(prefix)};
  if (!dir) return level;
  auto entries = dir->entries();
  if (!entries) return level;
  std::vector<std::string> files;
  for (const auto& e : *entries) {
    bool isDir = e.isDir;
    bool link = false;
    if (e.type & harbex::kModeSymlink) {
      // The entry describes the link itself, so the target decides. A link to a file, or to
      // nothing, is listed with the files.
      auto target = dir->stat(e.name, true);
      isDir = target && target->isDir;
      link = isDir;
    }
    if (isDir) {
      level.subdirs.push_back(e.name);
      // Grows in step with subdirs, so one index serves both.
      entered->push_back(!link);
    } else {
      files.push_back(e.name);
    }
  }
  if (withFiles) {
    // The files wait until the whole directory is read, because the vertical line beside them is
    // needed only if subdirectories follow.
    std::string_view lead = level.subdirs.empty() ? kBlankPiece : pieces.through;
    for (const auto& f : files) {
      out.add(level.prefix);
      out.add(lead);
      out.addName(f);
      out.add("\r\n");
    }
  }
  return level;
}

}  // namespace

// Draws depth first with its own stack instead of recursion. Each turn of the loop draws one
// subdirectory and pushes its level, or drops a finished level.
void biTree(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "TREE"));
  const bool given = !a.operands().empty();
  const std::string operand = given ? a.operands()[0] : ".";
  auto host = sh.hostPath(operand);
  auto root = host ? sh.host.files->openDir(*host)
                   : harbex::Result<std::shared_ptr<harbex::Dir>>(host.error());
  if (!root) return fail(sh, "Invalid path - " + operand);
  const TreePieces& pieces = a.has("A") ? kAsciiPieces : kBoxPieces;
  const bool withFiles = a.has("F");

  OutputBuffer out(sh);
  out.add("Folder PATH listing\r\nVolume serial number is 0000-0000\r\n");
  std::string win = sh.drives.windowsPath(*host);
  // Without an operand only the drive and a dot are shown: C:\Users gives "C:.".
  out.addName(given ? win : win.substr(0, 2) + ".");
  out.add("\r\n");

  // Whether each subdirectory is entered, in the order they were read.
  std::vector<std::vector<bool>> enteredAt;
  std::vector<TreeLevel> stack;
  enteredAt.emplace_back();
  stack.push_back(readLevel(*root, "", withFiles, pieces, out, &enteredAt.back()));
  while (!stack.empty()) {
    // This reference, and name below, hold only until the push_back at the end of the loop, which
    // may move the levels.
    TreeLevel& level = stack.back();
    if (level.next == level.subdirs.size()) {
      stack.pop_back();
      enteredAt.pop_back();
      continue;
    }
    size_t i = level.next++;
    // next has already moved on: with three subdirectories, i = 2 makes it 3, so this is the last.
    const bool last = level.next == level.subdirs.size();
    const std::string& name = level.subdirs[i];
    out.add(level.prefix);
    out.add(last ? pieces.lastBranch : pieces.branch);
    out.addName(name);
    out.add("\r\n");
    std::shared_ptr<harbex::Dir> sub;
    if (enteredAt.back()[i] && level.dir) {
      if (auto d = level.dir->openDir(name)) sub = *d;
    }
    std::string prefix = level.prefix + std::string(last ? kBlankPiece : pieces.through);
    // The new flags must exist before readLevel fills them through back(), and the parent's flags
    // must be read before this line.
    enteredAt.emplace_back();
    stack.push_back(readLevel(sub, std::move(prefix), withFiles, pieces, out, &enteredAt.back()));
  }
}

}  // namespace qorsh
