// The Open and Save As file dialog (a name field, the file list, the
// directory and drive list), file name patterns, and the File menu's Open,
// Save As and Print.
#include <algorithm>
#include <optional>

#include "Velmo/editor.h"
#include "Velmo/help.h"
#include "Velmo/path.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

std::u32string lowered(std::string_view s) {
  std::u32string out = utf32Of(s);
  for (char32_t& c : out) c = lowerRune(c);
  return out;
}

// Whether c is in the class that starts at p[i] (just after "["); i moves
// past the closing "]". Nothing when the class is not closed.
std::optional<bool> inClass(const std::u32string& p, size_t& i, char32_t c) {
  bool negate = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (negate) ++i;
  bool in = false;
  size_t first = i;
  for (;;) {
    if (i >= p.size()) return std::nullopt;
    if (p[i] == ']' && i > first) break;
    char32_t lo = p[i], hi = p[i];
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      hi = p[i + 2];
      i += 2;
    }
    if (c >= lo && c <= hi) in = true;
    ++i;
  }
  ++i;
  return in != negate;
}

// Length in characters of the directory label's text, cut at the front.
std::string cutFront(const std::string& dir, size_t max) {
  std::u32string r = utf32Of(dir);
  if (r.size() <= max) return dir;
  std::string out = "...";
  for (size_t k = r.size() - (max - 3); k < r.size(); ++k) appendUtf8(out, r[k]);
  return out;
}

void sortByLowerName(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (std::string& n : names) {
    std::string key;
    for (char32_t c : lowered(n)) appendUtf8(key, c);
    keyed.emplace_back(std::move(key), std::move(n));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  names.clear();
  for (auto& [key, n] : keyed) names.push_back(std::move(n));
}

}  // namespace

bool wildMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  std::u32string p = lowered(pattern), n = lowered(name);
  size_t pi = 0, ni = 0;
  size_t star = std::u32string::npos, resume = 0;
  while (ni < n.size() || pi < p.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
      continue;
    }
    if (ni < n.size() && pi < p.size()) {
      size_t next = pi + 1;
      bool ok = false;
      if (p[pi] == '[') {
        auto in = inClass(p, next, n[ni]);
        if (!in) return false;  // malformed
        ok = *in;
      } else {
        ok = p[pi] == '?' || p[pi] == n[ni];
      }
      if (ok) {
        pi = next;
        ++ni;
        continue;
      }
    }
    if (star == std::u32string::npos || resume >= n.size()) {
      // A class left unclosed later in the pattern still makes it malformed,
      // but a mismatch is the answer either way.
      return false;
    }
    pi = star + 1;
    ni = ++resume;
  }
  return true;
}

std::string Editor::fileDialog(bool open) {
  if (!files) return "";
  PathRules rules{files->slashNames()};
  std::string dir = file.dir;
  if (dir.empty()) {
    if (auto here = files->abs(".")) dir = *here;
  }
  std::string pattern = file.pattern.empty() ? "*.*" : file.pattern;

  Dialog d;
  d.title = open ? "Open" : "Save As";
  d.w = 64;
  d.h = open ? 19 : 17;
  d.addLabel(1, 1, "File &Name:");
  Item& name = d.addField("name", 14, 1, 46, 255, open ? pattern : std::string(lastPart(file.name)));
  Item& where = d.addLabel(1, 3, "");
  Item* fileList = nullptr;
  if (open) {
    d.addLabel(9, 4, "&Files");
    fileList = &d.addList("files", 2, 6, 34, 8, {}, 0);
  }
  d.addLabel(open ? 42 : 22, 4, "&Dirs/Drives");
  Item& dirList = d.addList("dirs", open ? 40 : 20, 6, 18, open ? 8 : 6, {}, 0);
  addButtons(d, {"OK", "Cancel", "&Help"});

  auto refresh = [&] {
    where.label = doubledAmpersands(cutFront(dir, 60));
    std::vector<std::string> dirs, names;
    if (auto entries = files->readDir(dir)) {
      for (const FileEntry& e : *entries) {
        if (e.dir) {
          dirs.push_back(e.name);
        } else if (wildMatch(pattern, e.name)) {
          names.push_back(e.name);
        }
      }
    }
    sortByLowerName(dirs);
    sortByLowerName(names);
    if (rules.dir(dir) != dir) dirs.insert(dirs.begin(), "..");
    for (const std::string& drive : files->drives()) {
      std::string letter = drive;
      if (!letter.empty() && letter.back() == ':') letter.pop_back();
      dirs.push_back("[-" + letter + "-]");
    }
    dirList.list = std::move(dirs);
    dirList.pick = dirList.ltop = 0;
    if (fileList) {
      fileList->list = std::move(names);
      fileList->pick = fileList->ltop = 0;
    }
  };

  // Takes a typed or picked text: a file ends the dialog (chosen), a
  // directory or a drive is entered, a pattern lists what fits it.
  std::string chosen;
  auto accept = [&](std::string_view typed) {
    std::string t(trimmed(typed));
    if (t.empty()) return;
    if (t.size() >= 4 && t.starts_with("[-") && t.ends_with("-]")) {
      t = t.substr(2, t.size() - 4) + ":\\";
    }
    std::string path = rules.isAbs(t) ? t : rules.join(dir, t);
    // A rooted name without a drive (a host path such as /etc typed on a
    // POSIX host) goes on in the shell's form, drive letter and all.
    if (!rules.slash && rules.isSeparator(path[0])) {
      if (auto whole = files->abs(path)) path = *whole;
    }
    std::string last = rules.base(path);
    if (last.find_first_of("*?") == std::string::npos) {
      if (!files->readDir(path)) {
        chosen = path;
        return;
      }
      dir = rules.clean(path);
      if (open) setField(name, pattern, true);
    } else {
      dir = rules.dir(path);
      pattern = last;
      setField(name, pattern, true);
    }
    refresh();
  };

  if (fileList) {
    fileList->onPick = [&](Item& it) {
      if (!it.list.empty()) setField(name, it.list[static_cast<size_t>(it.pick)], false);
    };
    fileList->onEnter = [&](Item& it) {
      if (it.list.empty()) return true;
      accept(it.list[static_cast<size_t>(it.pick)]);
      return chosen.empty();  // a file chosen ends the dialog through OK
    };
  }
  dirList.onEnter = [&](Item& it) {
    if (!it.list.empty()) accept(it.list[static_cast<size_t>(it.pick)]);
    return true;
  };

  refresh();
  for (;;) {
    auto id = runDialogWithHelp(d);
    if (!id || *id != "ok") return "";
    if (chosen.empty()) accept(name.textUtf8());
    if (chosen.empty()) continue;
    file.dir = dir;
    file.pattern = pattern;
    return chosen;
  }
}

bool Editor::saveAs() {
  std::string path = fileDialog(false);
  if (path.empty()) return false;
  if (path == file.name && opts.readOnly) {
    msgBox("", {kLockedMessage}, kOkHelp);
    return false;
  }
  // Whether the file is there is asked of its directory entry, never by
  // reading it.
  if (path != file.name && files->stat(path) &&
      msgBox("", {"File already exists. Overwrite?"}, {"&Yes", "&No"}) != "yes") {
    return false;
  }
  if (!saveTo(path)) return false;
  // Saved under a name the user may write.
  file.locked = false;
  return true;
}

void Editor::cmdOpen() {
  if (!files) return;
  std::string path = fileDialog(true);
  if (path.empty() || switchToOpen(path)) return;
  auto block = files->readFile(path);
  if (!block) {
    bool missing = block.error().is(harbex::ErrKind::NotExist);
    msgBox("", {missing ? "File not found" : describe(block.error())}, kOkHelp);
    return;
  }
  // The earlier file stays open beside the new one; an empty Untitled
  // text is replaced.
  if (!putAside() && !rec.name.empty()) removeRecovery(rec.name);
  takeText(decodeFile(*block, tabStop));
  file.name = path;
  file.dir = PathRules{files->slashNames()}.dir(path);
  noteStat(path);
  noteLocked(path);
  checkRecovery();
  offerRecovery();
}

void Editor::cmdPrint() {
  Dialog d;
  d.title = "Print";
  d.w = 42;
  d.h = 9;
  d.addOptions("what", 3, 1, {"&Selected Text Only", "&Complete Document"}, hasSel() ? 0 : 1);
  addButtons(d, {"OK", "Cancel", "&Help"});
  if (auto id = runDialogWithHelp(d); !id || *id != "ok") return;
  std::string text = d.find("what")->choice == 0 ? selection() : buf.string();
  if (!opts.printer) {
    msgBox("", {"no printer is set up"}, kOkHelp);
  } else if (auto st = opts.printer->print(text); !st) {
    msgBox("", {"Printing failed: " + st.error().message}, kOkHelp);
  }
}

}  // namespace velmo
