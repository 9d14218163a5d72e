/*
 * Keeps recovery copies of texts on disk, so that a later session can get back what an earlier one
 * had not saved. The files of a session share a stem made of the hashed host path and the
 * session's identity: a full copy, a journal of edits and the shown name. RecoveryDir::update
 * appends to a journal where it can and otherwise begins a new base; load finds the newest foreign
 * session and copyText rebuilds its text. Journal bookkeeping is shared under journalMu_.
 * RecoveryKeeper runs saves on a thread of its own, spaced out in time, with its state under mu_.
 */
#include "Harbex/recovery.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "Harbex/sha256.h"

namespace harbex {

namespace {

// load cuts four characters off a name to get the identity, so the copy and journal extensions
// must both stay that long.
constexpr const char* kCopyExt = ".brv";
// Holds the shown name as text, since the hashed file name cannot be turned back into a path;
// shownNames reads it.
constexpr const char* kPathExt = ".path";
constexpr const char* kJournalExt = ".brj";
// A journal may grow to a quarter of its base and this much more before a
// new copy is written.
constexpr std::uint64_t kJournalSlack = 1 << 20;

// Passes bytes on, counting and hashing them.
class HashingWriter : public Writer {
 public:
  // out may be null: the bytes are then just counted and hashed.
  explicit HashingWriter(Writer* out) : out_(out) {}
  Result<size_t> write(std::string_view data) override {
    hash.add(data);
    size += data.size();
    if (!out_) return data.size();
    return out_->write(data);
  }
  ContentHash hash;
  std::uint64_t size = 0;

 private:
  Writer* out_;
};

// Compares what is written with what a reader gives.
class ComparingWriter : public Writer {
 public:
  explicit ComparingWriter(Reader& in) : in_(in) {}
  Result<size_t> write(std::string_view data) override {
    while (same && !data.empty()) {
      // True at the first call too, when both are 0. The buffer is refilled with up to 65536 bytes
      // and cut to what was really read, so a short read is no mismatch.
      if (at_ == buf_.size()) {
        buf_.resize(1 << 16);
        auto n = in_.read(buf_.data(), buf_.size());
        if (!n) return n.error();
        buf_.resize(*n);
        at_ = 0;
        if (*n == 0) {
          same = false;  // the file is shorter
          break;
        }
      }
      size_t k = std::min(data.size(), buf_.size() - at_);
      if (data.substr(0, k) != std::string_view(buf_).substr(at_, k)) same = false;
      at_ += k;
      data.remove_prefix(k);
    }
    return data.size();
  }
  // Whether the reader had nothing more than what was written.
  bool endsHere() {
    // Bytes left in the buffer already prove that the reader has more. Otherwise one more byte is
    // asked for, and a failed read counts as not ending here.
    if (at_ < buf_.size()) return false;
    char c;
    auto n = in_.read(&c, 1);
    return n && *n == 0;
  }
  bool same = true;

 private:
  Reader& in_;
  std::string buf_;
  size_t at_ = 0;
};

// A missing time becomes 0, so two missing times compare equal.
std::int64_t nanosOf(const std::optional<Time>& t) { return t ? t->time_since_epoch().count() : 0; }

std::string hexOf(const unsigned char* bytes, size_t n) {
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += hex[bytes[i] >> 4];
    s += hex[bytes[i] & 15];
  }
  return s;
}

std::string randomHex(int bytes) {
  std::random_device rd;
  std::vector<unsigned char> b(static_cast<size_t>(bytes));
  for (auto& c : b) c = static_cast<unsigned char>(rd());
  return hexOf(b.data(), b.size());
}

// Accepts just the lowercase digits that hexOf and hexNumber make. Empty text is refused, and so
// is anything with a slash or dot, which matters because identities become part of file names.
bool isHex(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// When a process started, in the system's own units; nothing when it does
// not run or the system does not say.
std::optional<std::uint64_t> processStart(long pid) {
#ifdef _WIN32
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return std::nullopt;
  FILETIME created, exited, kernel, user;
  DWORD code = 0;
  // A handle can still be opened for a process that has ended while others hold it open, so the
  // exit code is checked as well.
  bool ok = GetProcessTimes(h, &created, &exited, &kernel, &user) && GetExitCodeProcess(h, &code) &&
            code == STILL_ACTIVE;
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
#else
  // Without a /proc file system this fails to open, and the start time counts as unknown.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // The fields after the command name (which may hold anything, closing
  // parentheses too); the start time is the 20th of them.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  int read = 0;
  while (read < 20 && (fields >> field)) ++read;
  if (read < 20) return std::nullopt;
  std::uint64_t start = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), start);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return start;
#endif
}

long currentPid() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

// Highest digit first, padded with zeros: 4660 in 8 digits is "00001234". Bits above the asked
// digits are lost, which is why newRecoverySession checks the range of the process id.
std::string hexNumber(std::uint64_t v, int digits) {
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (int i = digits - 1; i >= 0; --i) s += hex[(v >> (4 * i)) & 15];
  return s;
}

// An identity made by newRecoverySession: 8 digits of the process id, 16 of
// its start time, 8 random ones.
constexpr size_t kOwnedIdentity = 32;

}  // namespace

std::string newRecoverySession() {
  long pid = currentPid();
  auto start = processStart(pid);
  // The fallback has 16 digits instead of 32, so recoveryOwner sees by the length that no process
  // can be read from it.
  if (!start || pid <= 0 || static_cast<std::uint64_t>(pid) > 0xffffffffULL) return randomHex(8);
  return hexNumber(static_cast<std::uint64_t>(pid), 8) + hexNumber(*start, 16) + randomHex(4);
}

RecoveryOwner recoveryOwner(std::string_view identity) {
  RecoveryOwner owner;
  if (identity.size() != kOwnedIdentity || !isHex(identity)) return owner;
  std::uint64_t pid = 0, start = 0;
  std::from_chars(identity.data(), identity.data() + 8, pid, 16);
  std::from_chars(identity.data() + 8, identity.data() + 24, start, 16);
  owner.pid = static_cast<long>(pid);
  auto now = processStart(owner.pid);
  // The start time tells the owner from a later process that was given the same id: a different
  // start means that the owner has ended.
  owner.state = now && *now == start ? RecoveryOwner::Running : RecoveryOwner::Ended;
  return owner;
}

std::string recoveryBaseName(std::string_view hostPath) {
  // Eight bytes of the hash give 16 digits, so the name has a fixed length whatever the path
  // holds.
  return hexOf(sha256(hostPath).data(), 8);
}

RecoveryDir::RecoveryDir(Files& files, std::string dir, std::string session)
    : files_(files), dir_(std::move(dir)), session_(std::move(session)) {
  // An empty session asks for a fresh identity.
  if (session_.empty()) session_ = newRecoverySession();
}

std::string RecoveryDir::base(const std::string& hostPath) const {
  return dir_ + "/" + recoveryBaseName(hostPath);
}

Status makePrivateDir(Files& files, const std::string& dir) {
  // Every missing directory on the way is made private.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (!files.lstat(part)) {
      Status made = files.mkdir(part, 0700);
      // Another process may create the directory between lstat and mkdir, so Exist is no failure.
      if (!made && !made.error().is(ErrKind::Exist)) return made;
    }
    if (slash == std::string::npos) break;
  }
  // Uses lstat so that a symbolic link in place of the last directory is seen and refused, not
  // followed.
  auto info = files.lstat(dir);
  if (!info) return info.error();
  if (!info->isDir || (info->mode & kModeSymlink)) return makeError(dir + " is not a directory");
  // A directory that was there already may be open to others: 0755 & 077 is 055, so it is set to
  // 0700. Parents that existed keep their mode.
  if (info->mode & 077) {
    auto d = files.openFile(dir, kOpenRead, 0);
    if (!d) return d.error();
    Status s = (*d)->chmod(0700);
    (void)(*d)->close();
    if (!s) return s;
  }
  return {};
}

Status RecoveryDir::ensureDir() {
  if (dir_.empty()) return makeError("no place for recovery copies");
  return makePrivateDir(files_, dir_);
}

Status RecoveryDir::writeAtomically(const std::string& path, const Produce& write) {
  size_t slash = path.rfind('/');
  // The temporary file lies in the same directory, so the rename stays within it. For "/r/x.path"
  // it is "/r/.x.path.tmp-" and 12 random digits; the leading dot keeps load and shownNames from
  // taking a half-written file for a real one.
  std::string tmp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp-" + randomHex(6);
  auto f = files_.openFile(tmp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600);
  if (!f) return f.error();
  Status s = write(**f);
  // Synced before the rename, so that the final name does not come to stand for data still
  // unwritten after a crash. The first error is the one reported, and on failure the old file at
  // path stays.
  if (s) s = (*f)->sync();
  Status closed = (*f)->close();
  if (s && !closed) s = closed;
  if (s) s = files_.rename(tmp, path);
  if (!s) (void)files_.remove(tmp);
  return s;
}

Status RecoveryDir::save(const std::string& hostPath, std::string_view shown, const Produce& write) {
  if (Status s = ensureDir(); !s) return s;
  std::string stem = base(hostPath) + "." + session_;
  if (Status s = writeAtomically(stem + kCopyExt, write); !s) return s;
  // The copy holds everything: a journal of this session's would only be
  // replayed onto it by mistake.
  {
    std::lock_guard lock(journalMu_);
    // With the state gone, the next update begins a new base instead of appending to the journal
    // removed below.
    journals_.erase(hostPath);
  }
  (void)files_.remove(stem + kJournalExt);
  return writeAtomically(stem + kPathExt, [&](Writer& w) -> Status {
    auto n = w.write(shown);
    if (!n) return n.error();
    return {};
  });
}

Status RecoveryDir::appendJournal(const std::string& path, std::string_view records) {
  // Opened without kOpenCreate: a journal that has vanished must be an error, since records
  // without their base line could not be replayed. update then begins a new one.
  auto f = files_.openFile(path, kOpenWrite | kOpenAppend | kOpenNoFollow, 0600);
  if (!f) return f.error();
  Status s;
  if (auto n = (*f)->write(records); !n) s = n.error();
  if (s) s = (*f)->sync();
  Status closed = (*f)->close();
  return s ? closed : s;
}

// Gives a base when the file holds byte for byte what onDisk writes. The bytes pass through the
// hasher into the comparer, so one run yields size, hash and verdict.
std::optional<RecoveryBase> RecoveryDir::fileBase(const std::string& hostPath, const Produce& onDisk) {
  // Size and time are taken before the content is read, so a change made during or after the
  // reading can show as a difference later.
  auto info = files_.stat(hostPath);
  if (!info || !info->isRegular()) return std::nullopt;
  auto f = files_.openFile(hostPath, kOpenRead, 0);
  if (!f) return std::nullopt;
  ComparingWriter cmp(**f);
  HashingWriter hashed(&cmp);
  Status s = onDisk(hashed);
  bool same = s && cmp.same && cmp.endsHere();
  (void)(*f)->close();
  if (!same || hashed.size != static_cast<std::uint64_t>(info->size)) return std::nullopt;
  return RecoveryBase{RecoveryBase::File, hashed.size, hashed.hash.value(), nanosOf(info->modTime)};
}

Status RecoveryDir::update(const std::string& hostPath, std::string_view shown, const RecoveryUpdate& u) {
  if (Status s = ensureDir(); !s) return s;
  std::string stem = base(hostPath) + "." + session_;
  auto writeText = [&](const std::string& path, std::string_view text) {
    return writeAtomically(path, [&](Writer& w) -> Status {
      auto n = w.write(text);
      if (!n) return n.error();
      return {};
    });
  };
  // Held to the end, file writes included, so that updates of this object cannot mix their journal
  // records or disagree with journals_.
  std::lock_guard lock(journalMu_);
  auto known = journals_.find(hostPath);
  if (known != journals_.end() && u.sinceLast) {
    std::string records;
    for (const RecoveryEdit& e : *u.sinceLast) records += editRecord(e);
    JournalState& st = known->second;
    // A file changed by someone else is no base any more: a copy instead.
    bool baseHolds = true;
    if (st.file) {
      auto info = files_.stat(hostPath);
      baseHolds = info && static_cast<std::uint64_t>(info->size) == st.file->size &&
                  nanosOf(info->modTime) == st.file->time;
    }
    // A base of 4 MiB allows 1 MiB for the quarter and 1 MiB of slack, so 2 MiB of journal; the
    // update that would pass this starts a new base.
    if (baseHolds && st.bytes + records.size() <= st.baseSize / 4 + kJournalSlack) {
      if (records.empty()) return {};
      if (Status s = appendJournal(stem + kJournalExt, records); s) {
        st.bytes += records.size();
        return {};
      }
      // A journal that cannot be added to is replaced below.
    }
  }
  // Forgotten before anything is rewritten: if a step below fails, no state is left that describes
  // a journal which may not match.
  journals_.erase(hostPath);
  // The file itself as the base, while this session has no copy of its own
  // (a copy beside a journal on the file is the newer text: it is written
  // before its own journal replaces that one).
  if (u.onDisk && !files_.lstat(stem + kCopyExt)) {
    if (std::optional<RecoveryBase> b = fileBase(hostPath, u.onDisk)) {
      std::string records = baseRecord(*b);
      // sinceDisk must lead from the text onDisk writes to the present one, as the records are
      // replayed on the file's content. If this journal is too long or cannot be written, a full
      // copy follows.
      for (const RecoveryEdit& e : u.sinceDisk) records += editRecord(e);
      if (records.size() <= b->size / 4 + kJournalSlack) {
        Status s = writeText(stem + kJournalExt, records);
        if (s) s = writeText(stem + kPathExt, shown);
        if (s) {
          journals_[hostPath] = JournalState{records.size(), b->size, *b};
          return {};
        }
      }
    }
  }
  // A new copy, and an empty journal on it.
  std::optional<HashingWriter> hashed;
  // The copy is replaced before the journal. Should the process stop in between, copyText finds a
  // journal that is on the file or does not match the copy's size and hash, and takes the copy
  // alone.
  Status s = writeAtomically(stem + kCopyExt, [&](Writer& w) -> Status {
    hashed.emplace(&w);
    return u.text(*hashed);
  });
  if (!s) return s;
  // Time 0, because copyText checks a copy by size and hash and does not look at its time.
  std::string records = baseRecord(RecoveryBase{RecoveryBase::Copy, hashed->size, hashed->hash.value(), 0});
  // Failing here does not fail the update, since the copy already holds the whole text. The
  // journal is removed and no state is kept, so the next update writes a base again.
  s = writeText(stem + kJournalExt, records);
  if (s) journals_[hostPath] = JournalState{records.size(), hashed->size, std::nullopt};
  else (void)files_.remove(stem + kJournalExt);
  if (Status p = writeText(stem + kPathExt, shown); !p) return p;
  return {};
}

Result<RecoveryCopy> RecoveryDir::load(const std::string& hostPath) {
  if (dir_.empty()) return makeError("no recovery copy", ErrKind::NotExist);
  std::string prefix = recoveryBaseName(hostPath) + ".";
  auto entries = files_.readDir(dir_);
  if (!entries) return makeError("no recovery copy", ErrKind::NotExist);
  std::optional<std::string> newest;
  std::optional<Time> newestTime;
  for (const auto& e : *entries) {
    if (e.name.rfind(prefix, 0) != 0 || !(endsWith(e.name, kCopyExt) || endsWith(e.name, kJournalExt))) continue;
    // A 17-character prefix, 32 digits and a 4-character extension make 53, and 53 - 17 - 4 leaves
    // the 32 digits.
    std::string who = e.name.substr(prefix.size(), e.name.size() - prefix.size() - 4);
    if (who == session_ || !isHex(who)) continue;
    auto info = e.info ? e.info() : Result<FileInfo>(makeError("no information"));
    std::optional<Time> t = info ? info->modTime : std::nullopt;
    // An entry with a time beats one without, and on equal times the first found stays. Copy and
    // journal are separate entries, so a session counts by the newer of its two.
    if (!newest || (t && (!newestTime || *t > *newestTime))) {
      newest = who;
      newestTime = t;
    }
  }
  if (!newest) return makeError("no recovery copy", ErrKind::NotExist);
  auto text = copyText(hostPath, *newest);
  if (!text) return text.error();
  return RecoveryCopy{*text, *newest, newestTime};
}

Result<std::shared_ptr<Reader>> RecoveryDir::copyText(const std::string& hostPath, const std::string& identity) {
  std::string stem = base(hostPath) + "." + identity;
  auto copy = files_.openFile(stem + kCopyExt, kOpenRead | kOpenNoFollow, 0);
  auto jf = files_.openFile(stem + kJournalExt, kOpenRead | kOpenNoFollow, 0);
  std::optional<Journal> journal;
  if (jf) {
    // A journal that cannot be read or parsed is treated as absent, leaving the copy alone to
    // answer.
    auto bytes = readAll(**jf);
    (void)(*jf)->close();
    if (bytes)
      if (auto j = readJournal(*bytes)) journal = std::move(*j);
  }
  auto copyAlone = [&]() -> Result<std::shared_ptr<Reader>> {
    if (!copy) return copy.error();
    return std::shared_ptr<Reader>(*copy);
  };
  // A copy beside a journal on the file was written after it.
  if (!journal || (journal->base.kind == RecoveryBase::File && copy)) return copyAlone();
  std::string baseText;
  if (journal->base.kind == RecoveryBase::File) {
    auto info = files_.stat(hostPath);
    auto f = files_.openFile(hostPath, kOpenRead, 0);
    if (!info || !f) return makeError("the file its recovery journal applies to cannot be read");
    auto bytes = readAll(**f);
    (void)(*f)->close();
    if (!bytes) return bytes.error();
    baseText = std::move(*bytes);
    ContentHash h;
    h.add(baseText);
    // Edits fit just the exact text they were made on. There is no copy to fall back on in this
    // branch, so any difference is an error rather than a wrong text.
    if (baseText.size() != journal->base.size || h.value() != journal->base.hash ||
        nanosOf(info->modTime) != journal->base.time)
      return makeError("the file changed after its recovery journal was begun");
  } else {
    if (!copy) return copy.error();
    auto bytes = readAll(**copy);
    (void)(*copy)->close();
    if (!bytes) return bytes.error();
    baseText = std::move(*bytes);
    ContentHash h;
    h.add(baseText);
    // A copy that is not the journal's base is newer than the journal.
    if (baseText.size() != journal->base.size || h.value() != journal->base.hash)
      return std::shared_ptr<Reader>(std::make_shared<StringReader>(std::move(baseText)));
  }
  auto replayed = replayEdits(baseText, journal->edits);
  if (!replayed) return replayed.error();
  return std::shared_ptr<Reader>(std::make_shared<StringReader>(std::move(*replayed)));
}

Status RecoveryDir::removeCopy(const std::string& stemBase, const std::string& identity) {
  std::string stem = stemBase + "." + identity;
  // All three removals are tried before an error is returned. A missing file is no error, because
  // a session may have a journal without a copy or the reverse.
  Status s = files_.remove(stem + kCopyExt);
  Status j = files_.remove(stem + kJournalExt);
  (void)files_.remove(stem + kPathExt);
  if (!s && !s.error().is(ErrKind::NotExist)) return s;
  if (!j && !j.error().is(ErrKind::NotExist)) return j;
  return {};
}

Status RecoveryDir::remove(const std::string& hostPath) {
  if (dir_.empty()) return {};
  {
    std::lock_guard lock(journalMu_);
    // Dropped first, so that a later update does not count on a journal that is about to go.
    journals_.erase(hostPath);
  }
  return removeCopy(base(hostPath), session_);
}

Status RecoveryDir::discard(const std::string& hostPath, const std::string& identity) {
  // identity goes into file names to be deleted, so it must be hex digits; a slash or ".." would
  // lead elsewhere.
  if (!isHex(identity)) return makeError("not a recovery copy: " + identity);
  if (dir_.empty()) return {};
  return removeCopy(base(hostPath), identity);
}

std::vector<std::string> RecoveryDir::shownNames() {
  std::vector<std::string> out;
  if (dir_.empty()) return out;
  auto entries = files_.readDir(dir_);
  if (!entries) return out;
  for (const auto& e : *entries) {
    if (e.name.empty() || e.name[0] == '.' || !endsWith(e.name, kPathExt)) continue;
    auto f = files_.openFile(dir_ + "/" + e.name, kOpenRead | kOpenNoFollow, 0);
    if (!f) continue;
    auto text = readAll(**f);
    (void)(*f)->close();
    // Several sessions may hold the same shown name, which is listed once.
    if (text && std::find(out.begin(), out.end(), *text) == out.end()) out.push_back(*text);
  }
  return out;
}

RecoveryKeeper::~RecoveryKeeper() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock so that the loop cannot miss it between its test and its wait. A save
    // under way is finished before join returns; a job still pending is not written.
    stop_ = true;
  }
  cond_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RecoveryKeeper::offer(const std::string& name, Produce write) {
  {
    std::lock_guard lock(mu_);
    // There is one slot: a newer offer replaces a job not yet begun, so only the latest is
    // written. The thread starts with the first offer.
    pending_ = Job{name, std::move(write)};
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  cond_.notify_all();
}

void RecoveryKeeper::flush() {
  std::unique_lock lock(mu_);
  if (!pending_ && !writing_) return;
  // Ends the loop's waiting time between writes. The call returns when nothing is pending or being
  // written, so it must not be made from inside save_, which would wait for itself.
  now_ = true;
  cond_.notify_all();
  cond_.wait(lock, [&] { return !pending_ && !writing_; });
  now_ = false;
}

void RecoveryKeeper::drop() {
  std::unique_lock lock(mu_);
  pending_.reset();
  // A write already begun cannot be called back, so it is waited for; after that nothing offered
  // before this call will be written.
  cond_.wait(lock, [&] { return !writing_; });
}

std::optional<Error> RecoveryKeeper::takeError() {
  std::lock_guard lock(mu_);
  auto e = std::move(error_);
  // Moving from an optional leaves it engaged, so it is reset to hand each error out once. A later
  // successful save does not clear an error that was not taken.
  error_.reset();
  return e;
}

void RecoveryKeeper::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cond_.wait(lock, [&] { return stop_ || pending_; });
    if (stop_) return;
    if (lastWrite_ && !now_) {
      // Counted from the end of the last write: if that was at 10.0 s, an offer at 10.3 s is
      // written at 11.0 s, in the form it was last offered by then.
      auto due = *lastWrite_ + std::chrono::seconds(1);
      cond_.wait_until(lock, due, [&] { return stop_ || now_ || !pending_; });
      if (stop_) return;
      // The job may have been dropped during the wait, so pending_ is tested again before it is
      // read.
      if (!pending_ || (!now_ && Clock::now() < due)) continue;
    }
    Job job = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    // Unlocked while saving, so that offer and takeError need not wait for the disk; writing_
    // tells flush and drop that the job is still under way.
    lock.unlock();
    Status s = save_(job.name, job.write);
    // Releases what the job's write function holds before flush or drop can see the work as done.
    job = Job{};
    lock.lock();
    writing_ = false;
    lastWrite_ = Clock::now();
    if (!s) error_ = s.error();
    cond_.notify_all();
  }
}

}  // namespace harbex
