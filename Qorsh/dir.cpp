// DIR: directory listings, in columns with totals or as bare names.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Harbex/localtime.h"
#include "Qorsh/builtins.h"
#include "Qorsh/fileops.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

// Groups the digits in threes from the right: 1234567 has seven digits, so commas go before
// indices 1 and 4, giving 1,234,567.
std::string commas(std::int64_t n) {
  // The negation is done unsigned because the smallest 64-bit value has no positive counterpart in
  // the signed type.
  std::string digits = std::to_string(n < 0 ? -static_cast<std::uint64_t>(n)
                                            : static_cast<std::uint64_t>(n));
  std::string out = n < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

namespace {

struct DirOptions {
  bool bare = false;
  bool recurse = false;
  std::string attr;  // "D", "-D" or anything else (no filter)
  char order = 'N';  // N, S, D or G
  bool descending = false;
};

DirOptions readOptions(const SwitchArgs& a) {
  DirOptions o;
  o.bare = a.has("B");
  o.recurse = a.has("S");
  o.attr = a.value('A').value_or("");
  std::string ord = a.value('O').value_or("");
  if (!ord.empty() && ord[0] == '-') {
    o.descending = true;
    ord.erase(0, 1);
  }
  // Only a single known letter changes the order. "-S" has become "S" by now; a longer value such
  // as "SN" leaves the order at N, though a leading minus still makes it descending.
  if (ord.size() == 1 && std::string_view("NSDG").find(ord[0]) != std::string_view::npos) {
    o.order = ord[0];
  }
  return o;
}

// One entry shown; its name and its lower-cased name (the key) are in the
// texts of its Reading, one after another; a key that is the name itself
// (a name in lower case already) is not kept twice.
struct Listed {
  static constexpr uint32_t kSameAsName = UINT32_MAX;
  uint32_t nameAt = 0, nameSize = 0;
  uint32_t keyAt = 0, keySize = 0;
  bool isDir = false;
};

// The size and time of an entry shown, for a listing that needs them.
struct ListedInfo {
  std::int64_t size = 0;
  std::optional<harbex::Time> modTime;
};

// One directory read for DIR: what the pattern and filter keep, and its
// subdirectories for /S.
struct Reading {
  std::string names, keys;
  std::vector<Listed> shown;    // as read
  std::vector<ListedInfo> info;  // beside shown, where sizes or times are needed
  std::vector<uint32_t> order;  // of shown, sorted
  std::vector<std::string> subdirs;  // sorted by lower-cased name

  std::string_view name(const Listed& l) const { return {names.data() + l.nameAt, l.nameSize}; }
  std::string_view key(const Listed& l) const {
    return l.keyAt == Listed::kSameAsName ? name(l) : std::string_view(keys.data() + l.keyAt, l.keySize);
  }
};

// Local date and time as 25/12/2024  09:05; "??" fields when the time
// cannot be converted. Files made together share their second, so the last
// conversion is kept.
class DateColumn {
 public:
  const std::string& of(const std::optional<harbex::Time>& t) {
    if (!t) return unknown_;
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
    if (valid_ && secs == lastSecs_) return last_;
    auto tm = harbex::localTimeOf(secs);
    if (!tm) return unknown_;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d  %02d:%02d", tm->day, tm->month, tm->year,
                  tm->hour, tm->minute);
    last_ = buf;
    lastSecs_ = secs;
    valid_ = true;
    return last_;
  }

 private:
  std::string unknown_ = "\?\?/\?\?/????  \?\?:\?\?";
  std::string last_;
  long long lastSecs_ = 0;
  bool valid_ = false;
};

bool keyLess(const Reading& r, uint32_t a, uint32_t b, char order) {
  switch (order) {
    case 'S': return r.info[a].size < r.info[b].size;
    case 'D': return r.info[a].modTime.value_or(harbex::Time::min()) <
                     r.info[b].modTime.value_or(harbex::Time::min());
    default: return r.key(r.shown[a]) < r.key(r.shown[b]);
  }
}

// The records' indices sorted by the order's key; equal keys keep the byte
// order of the names, the order in which a directory is listed. Indices
// move rather than the records.
std::vector<uint32_t> sortListing(const Reading& r, const DirOptions& o) {
  const std::vector<Listed>& list = r.shown;
  std::vector<uint32_t> order(list.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (o.order == 'N' && !o.descending) {
    // The usual case: the first sixteen bytes of each key, in an order that
    // compares as numbers, sit beside its index, so that most comparisons
    // settle there without reaching the records.
    struct Prefixed {
      uint64_t high, low;
      uint32_t index;
    };
    auto bigEndian = [](std::string_view key, size_t from) {
      unsigned char bytes[8] = {};
      if (from < key.size()) std::memcpy(bytes, key.data() + from, std::min<size_t>(8, key.size() - from));
      uint64_t v = 0;
      for (unsigned char b : bytes) v = v << 8 | b;
      return v;
    };
    std::vector<Prefixed> keyed(list.size());
    for (uint32_t i = 0; i < keyed.size(); ++i) {
      std::string_view key = r.key(list[i]);
      keyed[i] = {bigEndian(key, 0), bigEndian(key, 8), i};
    }
    // The prefixes sorted a byte at a time from the last (a stable counting
    // sort per byte, skipping bytes that all prefixes share: most of a
    // directory's names have a common beginning and end), then each run of
    // equal prefixes by the whole keys.
    auto byteOf = [](const Prefixed& p, int at) {
      return static_cast<unsigned>((at < 8 ? p.high >> (56 - 8 * at) : p.low >> (120 - 8 * at)) & 0xff);
    };
    uint64_t highDiffers = 0, lowDiffers = 0;
    for (const Prefixed& p : keyed) {
      highDiffers |= p.high ^ keyed[0].high;
      lowDiffers |= p.low ^ keyed[0].low;
    }
    std::vector<Prefixed> moved(keyed.size());
    for (int at = 15; at >= 0; --at) {
      if (((at < 8 ? highDiffers >> (56 - 8 * at) : lowDiffers >> (120 - 8 * at)) & 0xff) == 0) continue;
      size_t counts[257] = {};
      for (const Prefixed& p : keyed) ++counts[byteOf(p, at) + 1];
      for (int b = 0; b < 256; ++b) counts[b + 1] += counts[b];
      for (const Prefixed& p : keyed) moved[counts[byteOf(p, at)]++] = p;
      keyed.swap(moved);
    }
    auto whole = [&list, &r](const Prefixed& a, const Prefixed& b) {
      const Listed& x = list[a.index];
      const Listed& y = list[b.index];
      int c = r.key(x).compare(r.key(y));
      return c != 0 ? c < 0 : r.name(x) < r.name(y);
    };
    for (size_t i = 0; i < keyed.size();) {
      size_t j = i + 1;
      while (j < keyed.size() && keyed[j].high == keyed[i].high && keyed[j].low == keyed[i].low) ++j;
      if (j - i > 1) std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i), keyed.begin() + static_cast<std::ptrdiff_t>(j), whole);
      i = j;
    }
    for (uint32_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].index;
  } else {
    std::sort(order.begin(), order.end(), [&](uint32_t ia, uint32_t ib) {
      const Listed& a = list[ia];
      const Listed& b = list[ib];
      if (o.order == 'G' && a.isDir != b.isDir) return a.isDir;
      if (o.descending ? keyLess(r, ib, ia, o.order) : keyLess(r, ia, ib, o.order)) return true;
      if (o.descending ? keyLess(r, ia, ib, o.order) : keyLess(r, ib, ia, o.order)) return false;
      return r.name(a) < r.name(b);
    });
  }
  return order;
}

Reading readDirectory(harbex::Dir& dir, const std::string& pattern, const DirOptions& o) {
  Reading r;
  // Room by the directory's size (its entries' names take less), so that a
  // large one is not moved as it is read; room reserved but not filled
  // costs nothing.
  if (auto self = dir.info(); self && self->size > 0) {
    size_t bytes = std::min<size_t>(static_cast<size_t>(self->size), size_t{1} << 24);
    r.names.reserve(bytes);
    r.keys.reserve(bytes);
    r.shown.reserve(std::min<size_t>(bytes / 12, size_t{1} << 17));
  }
  const std::string want = lower(pattern);
  const bool matchAll = want == "*";
  const bool needInfo = !o.bare || o.order == 'S' || o.order == 'D';
  if (needInfo) r.info.reserve(r.shown.capacity());
  const bool dirsOnly = o.attr == "D", filesOnly = o.attr == "-D";
  std::vector<std::pair<std::string, std::string>> subdirs;
  auto read = dir.eachEntry([&](harbex::DirEntry& e) {
    // The key goes at the end of the keys at once; it stays there only if
    // the entry is shown.
    const size_t keyAt = r.keys.size();
    appendLower(r.keys, e.name);
    std::string_view key = std::string_view(r.keys).substr(keyAt);
    // /S never goes through a link (on Windows a directory with a reparse
    // point, which its listing marks as one).
    if (o.recurse && e.isDir && !(e.type & harbex::kModeSymlink)) subdirs.emplace_back(key, e.name);
    Listed item{static_cast<uint32_t>(r.names.size()), static_cast<uint32_t>(e.name.size()),
                static_cast<uint32_t>(keyAt), static_cast<uint32_t>(key.size()), e.isDir};
    ListedInfo info;
    bool keep = matchAll || wildMatch(want, key);
    const bool link = (e.type & harbex::kModeSymlink) != 0;
    if (keep && (needInfo || link)) {
      // A link shows its target; a dangling one shows itself.
      auto fi = dir.stat(e.name, true);
      if (!fi && link) fi = dir.stat(e.name, false);
      keep = static_cast<bool>(fi);
      if (fi) {
        item.isDir = fi->isDir;
        info = {fi->size, fi->modTime};
      }
    }
    if (keep && ((dirsOnly && !item.isDir) || (filesOnly && item.isDir))) keep = false;
    if (!keep) {
      r.keys.resize(keyAt);
      return;
    }
    if (key == e.name) {
      r.keys.resize(keyAt);
      item.keyAt = Listed::kSameAsName;
    }
    r.names += e.name;
    r.shown.push_back(item);
    if (needInfo) r.info.push_back(std::move(info));
  });
  if (!read) return Reading{};
  r.order = sortListing(r, o);
  std::stable_sort(subdirs.begin(), subdirs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, name] : subdirs) r.subdirs.push_back(std::move(name));
  return r;
}

struct Totals {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t dirs = 0;
};

// Under /S withDirs is false for the single blocks and true for the closing grand total.
void totalLines(OutputBuffer& out, const Totals& t, bool withDirs) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%16lld File(s) %14s bytes\r\n", static_cast<long long>(t.files),
                commas(t.bytes).c_str());
  out.add(buf);
  if (withDirs) {
    std::snprintf(buf, sizeof buf, "%16lld Dir(s) %15s bytes free\r\n",
                  static_cast<long long>(t.dirs), "0");
    out.add(buf);
  }
}

// Lists one operand; returns whether anything counts as found.
class DirLister {
 public:
  DirLister(Shell& sh, const DirOptions& o, OutputBuffer& out) : sh_(sh), o_(o), out_(out) {}

  bool list(std::string_view operand) {
    auto host = sh_.hostPath(operand);
    if (!host) return false;
    harbex::Files& fs = *sh_.host.files;
    std::string dirPath = *host, pattern = "*";
    auto fi = fs.stat(*host);
    if (!fi || !fi->isDir) {
      dirPath = dirName(*host);
      pattern = baseName(*host);
    }
    auto dir = fs.openDir(dirPath);
    if (!dir) return false;
    bool found = false;
    bool headed = false;
    Totals all;
    // Pre-order: a directory, then its subdirectories in name order.
    struct Pending {
      std::shared_ptr<harbex::Dir> parent;  // null for the first
      std::string name;
      std::string win;  // Windows form
    };
    std::vector<Pending> pending = {{nullptr, "", sh_.drives.windowsPath(dirPath)}};
    while (!pending.empty()) {
      Pending p = std::move(pending.back());
      pending.pop_back();
      std::shared_ptr<harbex::Dir> d = *dir;
      if (p.parent) {
        auto opened = p.parent->openDir(p.name);
        if (!opened) continue;
        d = *opened;
      }
      Reading r = readDirectory(*d, pattern, o_);
      const bool synthetic = !o_.bare && pattern == "*" && o_.attr != "-D";
      if (show(*d, p.win, r, synthetic, headed, all)) found = true;
      if (!o_.recurse && pattern == "*" && r.shown.empty()) found = true;
      for (auto it = r.subdirs.rbegin(); it != r.subdirs.rend(); ++it) {
        pending.push_back({d, *it, childWin(p.win, *it)});
      }
    }
    if (o_.recurse && headed && !o_.bare) {
      out_.add("\r\n     Total Files Listed:\r\n");
      totalLines(out_, all, true);
    }
    return found;
  }

 private:
  static std::string childWin(const std::string& dirWin, std::string_view name) {
    std::string out = dirWin;
    if (out.empty() || out.back() != '\\') out += '\\';
    out += name;
    return out;
  }

  // Writes one directory's block; returns whether an entry line was written.
  bool show(harbex::Dir& d, const std::string& win, const Reading& r, bool synthetic,
            bool& headed, Totals& all) {
    const std::vector<Listed>& shown = r.shown;
    if (o_.bare) {
      for (uint32_t at : r.order) {
        std::string_view name = r.name(shown[at]);
        if (o_.recurse) {
          out_.addName(childWin(win, name));
        } else {
          out_.addName(name);
        }
        out_.add("\r\n");
      }
      return !shown.empty();
    }
    std::optional<harbex::FileInfo> self;
    if (synthetic) {
      if (auto info = d.info()) self = std::move(*info);
    }
    if (shown.empty() && !self) return false;
    if (!headed) {
      out_.add(" Volume in drive ");
      out_.add(win.substr(0, 1));
      out_.add(" has no label.\r\n Volume Serial Number is 0000-0000\r\n");
      headed = true;
    }
    out_.add("\r\n Directory of ");
    out_.addName(win);
    out_.add("\r\n\r\n");
    Totals t;
    if (self) {
      dirLine(self->modTime, ".");
      dirLine(self->modTime, "..");
      t.dirs += 2;
    }
    char size[48];
    for (uint32_t at : r.order) {
      const Listed& item = shown[at];
      const ListedInfo& info = r.info[at];
      if (item.isDir) {
        dirLine(info.modTime, r.name(item));
        ++t.dirs;
        continue;
      }
      out_.add(dates_.of(info.modTime));
      std::snprintf(size, sizeof size, " %17s ", commas(info.size).c_str());
      out_.add(size);
      out_.addName(r.name(item));
      out_.add("\r\n");
      ++t.files;
      t.bytes += info.size;
    }
    totalLines(out_, t, !o_.recurse);
    all.files += t.files;
    all.bytes += t.bytes;
    all.dirs += t.dirs;
    return true;
  }

  void dirLine(const std::optional<harbex::Time>& t, std::string_view name) {
    out_.add(dates_.of(t));
    out_.add("    <DIR>          ");
    out_.addName(name);
    out_.add("\r\n");
  }

  Shell& sh_;
  // Held by reference, as is the buffer, so both must outlive the lister.
  const DirOptions& o_;
  OutputBuffer& out_;
  DateColumn dates_;
};

}  // namespace

void biDir(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "DIR"));
  DirOptions o = readOptions(a);
  std::vector<std::string> operands = a.operands();
  if (operands.empty()) operands.push_back(".");
  bool found = false;
  {
    OutputBuffer out(sh);
    DirLister lister(sh, o, out);
    for (const auto& op : operands) {
      if (lister.list(op)) found = true;
    }
  }
  if (!found) {
    sh.errorln("File Not Found");
    sh.errorlevel = 1;
  }
}

}  // namespace qorsh
