// Copies of unsaved changes: written while the user works, kept when the
// editor ends without leaving normally, and offered the next time the file
// is opened. A copy is UTF-8 after a header line that records the file's
// own format, so no character is lost whatever the file's encoding.
#include <ctime>

#include "Velmo/editor.h"

namespace velmo {

namespace {

constexpr std::string_view kMagic = "VELMO-RECOVERY 1";

std::string header(const Format& f) {
  std::string h(kMagic);
  h += f.enc == Encoding::Cp437 ? " cp437" : " utf8";
  h += f.bom ? " bom" : " nobom";
  h += f.crlf ? " crlf" : " lf";
  h += f.finalNL ? " final" : " nofinal";
  return h + "\n";
}

// The text of a copy and the format it records; a copy without the header
// is taken as a file's bytes.
Decoded decodeCopy(std::string_view bytes, int64_t tabStop) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return decodeFile(bytes, tabStop);
  size_t nl = bytes.find('\n');
  std::string_view h = bytes.substr(0, nl);
  Decoded d = decodeFile(nl == std::string_view::npos ? "" : bytes.substr(nl + 1), tabStop);
  auto has = [&](std::string_view word) {
    return h.find(" " + std::string(word)) != std::string_view::npos;
  };
  d.fmt.enc = has("cp437") ? Encoding::Cp437 : Encoding::Utf8;
  d.fmt.bom = has("bom");
  d.fmt.crlf = has("crlf");
  d.fmt.finalNL = has("final");
  return d;
}

std::string localTime(std::optional<harbex::Time> t) {
  if (!t) return "an unknown time";
  auto secs = static_cast<std::time_t>(harbex::secondsOf(*t));
  std::tm tm{};
  localtime_r(&secs, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
  return out;
}

}  // namespace

void Editor::saveRecovery(bool force) {
  RecoveryStore* store = files ? files->recoveryStore() : nullptr;
  if (!store) return;
  // The text of an earlier name was saved or given up.
  if (!rec.name.empty() && rec.name != file.name) removeRecovery(rec.name);
  if (!file.name.empty() && dirty && undoLog.state != rec.state) {
    if (!keeper_) {
      keeper_ = std::make_unique<harbex::RecoveryKeeper>(
          [store](const std::string& name, const harbex::Produce& write) {
            return store->saveRecovery(name, write);
          });
    }
    Format copyFormat = file.fmt;
    copyFormat.enc = Encoding::Utf8;
    copyFormat.bom = false;
    keeper_->offer(file.name, [lines = buf.lines(), copyFormat, h = header(file.fmt)](harbex::Writer& w) {
      if (auto n = w.write(h); !n) return harbex::Status(n.error());
      return encodeFile(lines, copyFormat, w);
    });
    rec.state = undoLog.state;
    rec.name = file.name;
  }
  if (!keeper_) return;
  if (force) keeper_->flush();
  if (auto e = keeper_->takeError()) ui.message = "Can't keep a copy of the changes: " + e->message;
}

void Editor::removeRecovery(const std::string& name) {
  RecoveryStore* store = files ? files->recoveryStore() : nullptr;
  if (keeper_) keeper_->drop();
  if (store && !name.empty()) (void)store->removeRecovery(name);
  rec.state = 0;
  if (name == rec.name) rec.name.clear();
}

void Editor::checkRecovery() {
  rec = RecoveryState{};
  RecoveryStore* store = files ? files->recoveryStore() : nullptr;
  if (!store || file.name.empty()) return;
  auto copy = store->loadRecovery(file.name);
  if (!copy) return;
  rec.offered = true;
  rec.identity = copy->identity;
  rec.time = copy->time;
}

void Editor::offerRecovery() {
  if (!rec.offered) return;
  std::string when = "The copy is from " + localTime(rec.time) + ", the file ";
  when += file.known ? "from " + localTime(file.info.modTime) + "." : "does not exist.";
  ButtonId id = msgBox("", {"Changes from an earlier session were not saved.", when, "Recover them?"},
                       {"&Yes", "&No", "Cancel"});
  RecoveryStore* store = files ? files->recoveryStore() : nullptr;
  if (id == "no") {
    if (store) (void)store->discardRecovery(file.name, rec.identity);
    rec.offered = false;
  } else if (id == "yes") {
    if (auto st = loadRecovery(); !st) msgBox("", {describe(st.error())}, kOkHelp);
  } else {
    // The copy stays for next time; this session keeps copies of its own.
    rec.offered = false;
  }
}

harbex::Status Editor::loadRecovery() {
  RecoveryStore* store = files ? files->recoveryStore() : nullptr;
  if (!store) return harbex::makeError("This editor keeps no copies of changes that were not saved");
  auto copy = store->loadRecovery(file.name);
  if (!copy) {
    if (copy.error().is(harbex::ErrKind::NotExist)) {
      return harbex::makeError("No changes to recover for " + file.name);
    }
    return copy.error();
  }
  takeText(decodeCopy(copy->bytes, tabStop));
  undoLog.state = ++undoLog.next;
  dirty = true;
  std::string earlier = copy->identity;
  rec = RecoveryState{};
  // The earlier copy goes once this session's own copy holds the text.
  saveRecovery(true);
  if (ui.message.empty()) (void)store->discardRecovery(file.name, earlier);
  return {};
}

}  // namespace velmo
