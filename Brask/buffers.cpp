// Several files: the argument list VI was given (":n", ":N", ":args") and
// the buffers that stay in memory, with their undo, while another one is
// edited (":e", ":ls", ":b", Ctrl-^). A buffer is left for another only
// when it has no unwritten changes, or with "!", which gives them up: a
// kept buffer never needs a recovery copy.
#include <algorithm>

#include "Brask/editor.h"
#include "Brask/excall.h"
#include "Brask/utf8.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

void Editor::setArgs(std::vector<std::string> names) {
  args_ = std::move(names);
  argAt_ = 0;
  moreFilesWarned_ = false;
}

Editor::Buffer Editor::takeBuffer() {
  Buffer b;
  b.number = bufNumber_;
  b.loaded = true;
  b.name = name_;
  b.text = text_;
  b.cur = cur_;
  b.want = want_;
  b.wantEnd = wantEnd_;
  b.top = top_;
  b.topRow = topRow_;
  b.left = left_;
  b.gen = gen_;
  b.savedGen = savedGen_;
  b.undo = std::move(undo_);
  b.redo = std::move(redo_);
  undo_.clear();
  redo_.clear();
  b.marks = std::move(marks_);
  marks_.clear();
  b.prevMark = prevMark_;
  b.fileFormat = opt_.fileFormat;
  b.readOnlyByFile = readOnlyByFile_;
  b.diskInfo = diskInfo_;
  b.lastVisual = lastVisual_;
  b.recoveryBlocked = recoveryBlocked_;
  return b;
}

void Editor::putBuffer(Buffer b) {
  bufNumber_ = b.number;
  name_ = std::move(b.name);
  text_ = std::move(b.text);
  cur_ = b.cur;
  want_ = b.want;
  wantEnd_ = b.wantEnd;
  top_ = b.top;
  topRow_ = b.topRow;
  left_ = b.left;
  gen_ = b.gen;
  savedGen_ = b.savedGen;
  undo_ = std::move(b.undo);
  redo_ = std::move(b.redo);
  marks_ = std::move(b.marks);
  prevMark_ = b.prevMark;
  opt_.fileFormat = b.fileFormat;
  // Read-only because of the file: as the file decided; a buffer
  // read-only by choice stays so.
  if (readOnlyByFile_) {
    opt_.readOnly = false;
    readOnlyByFile_ = false;
  }
  if (b.readOnlyByFile && !opt_.readOnly) {
    opt_.readOnly = true;
    readOnlyByFile_ = true;
  }
  diskInfo_ = b.diskInfo;
  lastVisual_ = b.lastVisual;
  recoveryBlocked_ = b.recoveryBlocked;
  clampCursor();
}

Status Editor::switchTo(const std::string& name, bool force) {
  if (modified() && !force) return makeError("E37: No write since last change (add ! to override)");
  // What is left: kept whole when nothing is unwritten, otherwise (given up
  // with "!") only its name; a new unnamed buffer is not kept at all.
  bool keep = !name_.empty() || modified() || lineCount() > 1 || lineLen(0) > 0;
  bool whole = !modified() && !name_.empty();
  // Its recovery copy goes: the changes are given up, or were undone.
  if (recoveryGen_ != 0) removeRecovery();
  Buffer left = takeBuffer();
  auto it = std::find_if(hidden_.begin(), hidden_.end(), [&](const Buffer& b) { return b.name == name; });
  const bool kept = it != hidden_.end() && it->loaded;
  // The text goes back if the new file cannot be read (a kept buffer
  // needs no reading).
  Buffer undoing = kept ? Buffer() : left;
  if (!whole) {
    left.loaded = false;
    left.text = LineTree();
    left.undo.clear();
    left.redo.clear();
    left.marks.clear();
  }
  if (kept) {
    Buffer next = std::move(*it);
    hidden_.erase(it);
    putBuffer(std::move(next));
    recoveredFrom_.clear();
    abandonAsked_ = false;
    // As a file read would tell of it (the buffer has nothing unwritten).
    bool dos = opt_.fileFormat == "dos";
    setMessage(quoted(name_) + (readOnlyByFile_ ? " [readonly]" : "") + (dos ? " [dos]" : "") + " " +
                   std::to_string(lineCount()) + "L, " + std::to_string(text().size()) + "B",
               false, true);
  } else {
    int number = it != hidden_.end() ? it->number : nextBufNumber_;
    if (Status s = load(name, true); !s) {
      putBuffer(std::move(undoing));
      return s;
    }
    if (it != hidden_.end()) {
      hidden_.erase(it);
    } else {
      ++nextBufNumber_;
    }
    bufNumber_ = number;
  }
  if (keep && !left.name.empty()) {
    auto at = std::lower_bound(hidden_.begin(), hidden_.end(), left.number,
                               [](const Buffer& b, int n) { return b.number < n; });
    hidden_.insert(at, std::move(left));
  }
  return {};
}

Status Editor::moreFilesToEdit() {
  if (moreFilesWarned_ || args_.empty() || argAt_ + 1 >= args_.size()) return {};
  moreFilesWarned_ = true;
  size_t n = args_.size() - argAt_ - 1;
  return makeError("E173: " + std::to_string(n) + " more file" + (n == 1 ? "" : "s") + " to edit");
}

Status Editor::exNext(ExCall& c) {
  if (!c.arg.empty()) {
    // ":n a b": a new argument list.
    std::vector<std::string> names;
    for (std::string_view rest = c.arg; !rest.empty();) {
      size_t end = rest.find(' ');
      if (end != 0) names.emplace_back(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (Status s = edit(names.front(), c.force); !s) return s;
    setArgs(std::move(names));
    return {};
  }
  if (args_.empty() || argAt_ + 1 >= args_.size()) return makeError("E165: Cannot go beyond last file");
  if (Status s = edit(args_[argAt_ + 1], c.force); !s) return s;
  ++argAt_;
  return {};
}

Status Editor::exPrevious(ExCall& c) {
  if (args_.empty() || argAt_ == 0) return makeError("E164: Cannot go before first file");
  if (Status s = edit(args_[argAt_ - 1], c.force); !s) return s;
  --argAt_;
  return {};
}

Status Editor::exArgs(ExCall& c) {
  std::string line;
  for (size_t i = 0; i < args_.size(); ++i) {
    if (i > 0) line += ' ';
    line += i == argAt_ ? "[" + args_[i] + "]" : args_[i];
  }
  c.out->push_back(line);
  return {};
}

Status Editor::exBuffers(ExCall& c) {
  auto row = [&](int number, bool current, bool loaded, const std::string& name, bool changed,
                 std::int64_t line) {
    std::string n = std::to_string(number);
    std::string out(n.size() < 3 ? 3 - n.size() : 0, ' ');
    out += n + " ";
    out += current ? '%' : (!name.empty() && name == altName_) ? '#' : ' ';
    out += current ? 'a' : loaded ? 'h' : ' ';
    out += changed ? '+' : ' ';
    out += " " + quoted(name.empty() ? "[No Name]" : name) + " line " + std::to_string(line);
    c.out->push_back(out);
  };
  bool shown = false;
  for (const Buffer& b : hidden_) {
    if (!shown && b.number > bufNumber_) {
      row(bufNumber_, true, true, name_, modified(), cur_.line + 1);
      shown = true;
    }
    row(b.number, false, b.loaded, b.name, false, b.loaded ? b.cur.line + 1 : 0);
  }
  if (!shown) row(bufNumber_, true, true, name_, modified(), cur_.line + 1);
  return {};
}

Status Editor::exBuffer(ExCall& c) {
  std::string_view arg = c.arg;
  if (arg.empty()) return {};
  int n = 0;
  for (char ch : arg) {
    if (ch < '0' || ch > '9' || n > 99999) return makeError("E94: No matching buffer for " + c.arg);
    n = n * 10 + (ch - '0');
  }
  if (n == bufNumber_) return {};
  for (const Buffer& b : hidden_)
    if (b.number == n) return edit(b.name, c.force);
  return makeError("E86: Buffer " + std::to_string(n) + " does not exist");
}

Status Editor::exWriteAll(ExCall& c) {
  // Kept buffers have nothing unwritten: only this one may.
  if (!modified()) return {};
  Range whole{};
  return write(whole, "", c.force);
}

Status Editor::exQuitAll(ExCall& c) {
  if (c.name == "wqall" || c.name == "xall")
    if (Status s = exWriteAll(c); !s) return s;
  if (modified() && !c.force) return makeError("E37: No write since last change (add ! to override)");
  quit_ = true;
  return {};
}

}  // namespace brask
