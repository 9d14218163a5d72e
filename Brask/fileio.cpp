// Loading files, and the recovery copies of unwritten changes.
#include "Brask/editor.h"
#include "Brask/fileformat.h"
#include "Brask/utf8.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

Status Editor::open(const std::string& name) { return load(name, true); }

Status Editor::load(const std::string& name, bool) {
  auto in = files_->readFile(name);
  if (!in && !in.error().is(harbex::ErrKind::NotExist))
    return makeError("open " + name + ": " + in.error().message, in.error().kind);
  std::optional<DecodedFile> decoded;
  if (in) {
    auto d = decodeStream(**in, nextId_ + 1);
    if (!d) return makeError("open " + name + ": " + d.error().message, d.error().kind);
    decoded = std::move(*d);
  }
  // The buffer is given up for another text: its own copy goes.
  if (recoveryGen_ != 0) removeRecovery();
  recoveredFrom_.clear();
  abandonAsked_ = false;
  name_ = name;
  diskInfo_.reset();
  // Read-only because of the file edited before: this one decides anew.
  if (readOnlyByFile_) {
    opt_.readOnly = false;
    readOnlyByFile_ = false;
  }
  diskText_.reset();
  if (!decoded) {
    loadText("");
    opt_.fileFormat = newFileFormat_;
    setMessage(quoted(name) + " [New file]", false, true);
  } else {
    auto lines = static_cast<LineId>(decoded->lines.size());
    resetBuffer(std::move(decoded->lines), nextId_ + lines);
    opt_.fileFormat = decoded->format.dos ? "dos" : "unix";
    diskText_ = text_;
    diskDos_ = decoded->format.dos;
    // A file the user may not write is opened read-only: ":w" needs "!".
    bool readOnly = !files_->mayWrite(name);
    if (readOnly && !opt_.readOnly) {
      opt_.readOnly = true;
      readOnlyByFile_ = true;
    }
    setMessage(quoted(name) + (readOnly ? " [readonly]" : "") + decoded->format.notes() + " " +
                   std::to_string(decoded->lineCount) + "L, " + std::to_string(decoded->bytes) + "B",
               false, true);
    statFile();
  }
  checkRecovery();
  return {};
}

// A failed stat leaves no stamp at all rather than an outdated one.
void Editor::statFile() {
  diskInfo_.reset();
  if (auto st = files_->stat(name_)) diskInfo_ = *st;
}

void Editor::saveRecovery(bool force) {
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (!store || name_.empty()) return;
  // Insert mode changes the text within one generation: the text itself
  // tells whether this copy was offered already.
  if (modified() && (gen_ != recoveryGen_ || !text_.sameAs(offered_))) {
    if (!keeper_) keeper_ = std::make_unique<RecoveryKeeper>(*store);
    keeper_->offer(name_, text_, opt_.fileFormat == "dos", diskText_, diskDos_);
    recoveryGen_ = gen_;
    offered_ = text_;
  }
  if (!keeper_) return;
  if (force) keeper_->flush();
  if (auto e = keeper_->takeError()) {
    setMessage("Can't keep a recovery copy of the changes: " + e->message, true);
    return;
  }
  // This session's last copy holds the recovered text with whatever was
  // done to it since: the copy it was recovered from is not needed any
  // more, and would only be offered again.
  if (force && recoveryGen_ == gen_ && !recoveredFrom_.empty()) {
    (void)store->discardRecovery(name_, recoveredFrom_);
    recoveredFrom_.clear();
  }
}

// Removes this session's own copy; another session's copy (which is why
// the E325 warning was shown) is never touched here.
void Editor::removeRecovery() {
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (!store || name_.empty()) return;
  if (keeper_)
    (void)keeper_->remove(name_);
  else
    (void)store->removeRecovery(name_);
  recoveryGen_ = 0;
  offered_ = LineTree();
}

void Editor::recoveryWritten() {
  removeRecovery();
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (store && !recoveredFrom_.empty()) (void)store->discardRecovery(name_, recoveredFrom_);
  recoveredFrom_.clear();
  abandonAsked_ = false;
}

void Editor::checkRecovery() {
  recoveryBlocked_ = false;
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (!store || name_.empty()) return;
  if (auto copy = store->loadRecovery(name_)) {
    recoveryBlocked_ = true;
    // Whether the editor that keeps the copy still runs is asked now, as
    // the warning is shown. The status row has room for little: a running
    // editor is named first, an ended one where the row's end keeps it.
    harbex::RecoveryOwner who = harbex::recoveryOwner(copy->identity);
    std::string by = who.state == harbex::RecoveryOwner::Ended ? " by an editor that ended" : "";
    if (who.state == harbex::RecoveryOwner::Running)
      setMessage("E325: ATTENTION: " + quoted(name_) + " is open in another editor (process " +
                     std::to_string(who.pid) + ")",
                 true);
    else
      setMessage("E325: ATTENTION: " + quoted(name_) + " has a recovery copy of changes not written" + by +
                     "; vi -r " + name_ + " gets them back",
                 true);
  }
}

// Loads the file itself first, for its name and disk stamp, then swaps in the copy's text. If no
// copy can be read, the file as loaded stays open.
Status Editor::recover(const std::string& name) {
  if (Status s = load(name, false); !s) return s;
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (!store || name_.empty())
    return makeError("E305: No recovery file found for " + name + ": this editor keeps none");
  auto copy = store->loadRecovery(name_);
  if (!copy) {
    if (copy.error().is(harbex::ErrKind::NotExist)) return makeError("E305: No recovery file found for " + name);
    return makeError("recover " + name + ": " + copy.error().message, copy.error().kind);
  }
  auto d = decodeStream(*copy->text, nextId_ + 1);
  if (!d) return makeError("recover " + name + ": " + d.error().message, d.error().kind);
  // Held across resetBuffer and put back, so the stamp still describes the file that load found on
  // disk.
  std::optional<FileStamp> disk = diskInfo_;
  auto lines = static_cast<LineId>(d->lines.size());
  resetBuffer(std::move(d->lines), nextId_ + lines);
  diskInfo_ = disk;
  opt_.fileFormat = d->format.dos ? "dos" : "unix";
  // The recovered text differs from what was loaded, so the buffer must count as modified;
  // saveRecovery offers nothing otherwise.
  newGeneration();
  recoveryBlocked_ = false;
  // Remembered so that saveRecovery or recoveryWritten can discard that copy once the text is kept
  // elsewhere.
  recoveredFrom_ = copy->identity;
  abandonAsked_ = false;
  setMessage("Recovered " + quoted(name) + ": check the text, then :w writes it, or :q! gives it up");
  return {};
}

}  // namespace brask
