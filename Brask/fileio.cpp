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
  if (!decoded) {
    loadText("");
    opt_.fileFormat = newFileFormat_;
    setMessage(quoted(name) + " [New file]", false, true);
  } else {
    auto lines = static_cast<LineId>(decoded->lines.size());
    resetBuffer(std::move(decoded->lines), nextId_ + lines);
    opt_.fileFormat = decoded->format.dos ? "dos" : "unix";
    setMessage(quoted(name) + decoded->format.notes() + " " + std::to_string(decoded->lineCount) + "L, " +
                   std::to_string(decoded->bytes) + "B",
               false, true);
    statFile();
  }
  checkRecovery();
  return {};
}

void Editor::statFile() {
  diskInfo_.reset();
  if (auto st = files_->stat(name_)) diskInfo_ = *st;
}

void Editor::saveRecovery(bool force) {
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (!store || name_.empty() || recoveryBlocked_) return;
  if (modified() && gen_ != recoveryGen_) {
    if (!keeper_) keeper_ = std::make_unique<RecoveryKeeper>(*store);
    keeper_->offer(name_, text_, opt_.fileFormat == "dos");
    recoveryGen_ = gen_;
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

void Editor::removeRecovery() {
  RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr;
  if (!store || name_.empty() || recoveryBlocked_) return;
  if (keeper_)
    (void)keeper_->remove(name_);
  else
    (void)store->removeRecovery(name_);
  recoveryGen_ = 0;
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
  if (store->loadRecovery(name_)) {
    recoveryBlocked_ = true;
    setMessage("E325: ATTENTION: " + quoted(name_) + " has a recovery copy of changes not written; vi -r " + name_ +
                   " gets them back",
               true);
  }
}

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
  std::optional<FileStamp> disk = diskInfo_;
  auto lines = static_cast<LineId>(d->lines.size());
  resetBuffer(std::move(d->lines), nextId_ + lines);
  diskInfo_ = disk;
  opt_.fileFormat = d->format.dos ? "dos" : "unix";
  newGeneration();
  recoveryBlocked_ = false;
  recoveredFrom_ = copy->identity;
  abandonAsked_ = false;
  setMessage("Recovered " + quoted(name) + ": check the text, then :w writes it, or :q! gives it up");
  return {};
}

}  // namespace brask
