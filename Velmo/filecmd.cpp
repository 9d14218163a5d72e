// Loading and saving: Open at start-up, the File menu's New, Save and Exit,
// and the question whether to save changes before they are lost (Open,
// Save As and the file dialog are in filedialog.cpp).
#include "Velmo/editor.h"
#include "Velmo/path.h"

namespace velmo {

std::string Editor::describe(const harbex::Error& e) {
  if (e.is(harbex::ErrKind::NotExist)) return "Path not found";
  if (e.is(harbex::ErrKind::Permission)) return "Permission denied";
  // Other errors show the message they came with.
  return e.message;
}

harbex::Status Editor::open(const std::string& path) {
  if (!files) return harbex::makeError("no files to open here");
  auto name = files->abs(path);
  if (!name) return name.error();
  auto block = files->readFile(*name);
  if (block) {
    takeText(decodeFile(*block, tabStop));
  } else if (block.error().is(harbex::ErrKind::NotExist)) {
    takeText(Decoded{});
    file.fmt = newFileFormat(opts.crlf);
  } else {
    return block.error();
  }
  file.name = *name;
  file.dir = PathRules{files->slashNames()}.dir(*name);
  noteStat(*name);
  noteLocked(*name);
  checkRecovery();
  return {};
}

void Editor::noteLocked(const std::string& path) {
  auto w = files ? files->writable(path) : harbex::Result<bool>(true);
  file.locked = w && !*w;
  file.told = false;
}

void Editor::newFile() {
  takeText(Decoded{});
  file.name.clear();
  file.known = false;
  file.locked = false;
  file.fmt = newFileFormat(opts.crlf);
}

void Editor::noteStat(const std::string& path) {
  // Cleared first, so when stat fails an older info is not taken for this file's.
  file.known = false;
  if (!files) return;
  auto info = files->stat(path);
  if (!info) return;
  file.info = *info;
  file.known = true;
}

bool Editor::changedOnDisk(const std::string& path) {
  // Only the loaded file can be compared, so saving under another name skips the question.
  if (!files || !file.known || path != file.name) return false;
  auto info = files->stat(path);
  // A stat that fails, as when the file is gone, counts as unchanged.
  return info && (info->size != file.info.size || info->modTime != file.info.modTime);
}

// Returns true when the caller may drop the text: nothing to save, the user chose No, or the save
// worked. Cancel, and any answer but Yes or No, keeps the text.
bool Editor::askSave() {
  if (!dirty) return true;
  ButtonId id =
      msgBox("", {"Loaded file is not saved. Save it now?"}, {"&Yes", "&No", "Cancel", "&Help"});
  if (id == "no") return true;
  if (id != "yes") return false;
  return file.name.empty() ? saveAs() : saveTo(file.name);
}

bool Editor::saveTo(const std::string& path) {
  if (!files) {
    msgBox("", {"Nowhere to save the file"}, kOkHelp);
    return false;
  }
  if (file.name.empty() && file.fmt == Format{}) file.fmt = newFileFormat(opts.crlf);
  if (changedOnDisk(path) &&
      msgBox("", {"The file was changed since it was loaded. Save it now?"},
             {"&Yes", "&No", "Cancel"}) != "yes") {
    return false;
  }
  // A file the user may not write is not replaced behind its back.
  auto writable = files->writable(path);
  if (!writable) {
    msgBox("", {describe(writable.error())}, kOkHelp);
    return false;
  }
  if (!*writable) {
    msgBox("", {kLockedMessage}, kOkHelp);
    return false;
  }
  // Characters code page 437 cannot hold are not turned into "?" unasked.
  if (firstUnencodable(buf.lines(), file.fmt)) {
    ButtonId id = msgBox("",
                         {"Some characters cannot be written in code page 437.",
                          "Save the file as UTF-8 instead? (No writes ? for them.)"},
                         {"&Yes", "&No", "Cancel"});
    if (id == "yes") {
      file.fmt.enc = Encoding::Utf8;
    } else if (id != "no") {
      return false;
    }
  }
  // A recovery copy being written finishes first: the save may replace it.
  if (keeper_) keeper_->flush();
  const LineList& lines = buf.lines();
  const Format fmt = file.fmt;
  auto st = files->writeFile(
      path, [&](harbex::Writer& w) { return encodeFile(lines, fmt, w); });
  if (!st) {
    const harbex::Error& e = st.error();
    bool known = e.is(harbex::ErrKind::NotExist) || e.is(harbex::ErrKind::Permission);
    msgBox("", {known ? describe(e) : "File not written: " + e.message}, kOkHelp);
    return false;
  }
  if (file.name != path) removeRecovery(file.name);
  removeRecovery(path);
  file.name = path;
  file.dir = PathRules{files->slashNames()}.dir(path);
  noteStat(path);
  markClean();
  undoLog.kind = ChangeKind::None;
  dirty = false;
  ui.message = savedMessage(lines, fmt);
  return true;
}

void Editor::cmdNew() {
  if (askSave()) newFile();
}

void Editor::cmdSave() {
  if (file.name.empty()) {
    saveAs();
  } else if (opts.readOnly) {
    msgBox("", {kLockedMessage}, kOkHelp);
  } else {
    saveTo(file.name);
  }
}

void Editor::cmdSaveAs() { saveAs(); }

void Editor::cmdExit() {
  if (!askSave() || !askSaveOthers()) return;
  quit = true;
  // Every other file was saved or given up: their copies go.
  for (const Document& d : others) removeRecovery(d.file.name);
}

}  // namespace velmo
