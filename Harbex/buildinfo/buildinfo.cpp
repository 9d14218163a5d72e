/*
 * Gathers version facts about the program and its own libraries and formats them as text. readInfo
 * turns the linked stamp strings into a BuildInfo and hands it to infoFrom, which combines the vcs
 * settings, the module stamp and the dependency versions into an Info. Info::line and
 * Info::verbose then print that, the latter through row. Input that cannot be read is not reported
 * as an error: a time stays unset, a stamp entry is skipped and a version is shown nearly as it
 * came.
 */
#include "Harbex/buildinfo/buildinfo.h"

#include <algorithm>
#include <cstdio>

#include "Harbex/strings.h"

// The program links a generated stamp that defines these; libraries and
// tests see the empty defaults.
extern "C" __attribute__((weak)) const char* qorsh_vcs_revision() { return ""; }
extern "C" __attribute__((weak)) const char* qorsh_vcs_time() { return ""; }
extern "C" __attribute__((weak)) const char* qorsh_vcs_modified() { return ""; }
extern "C" __attribute__((weak)) const char* qorsh_build_time() { return ""; }
extern "C" __attribute__((weak)) const char* qorsh_modules() { return ""; }
extern "C" __attribute__((weak)) const char* qorsh_module_stamp() { return ""; }

namespace harbex::buildinfo {

// The slash belongs to the prefix: "qorsh/Brask" matches, while "qorsh" alone or "qorshx/a" does
// not.
const std::vector<std::string> kOwnPrefixes = {"qorsh/"};

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

using harbex::splitOn;

// Reads exactly n decimal digits at s[pos].
std::optional<int> digits(std::string_view s, size_t pos, size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, int m, int d) {
  // Years are counted from March, so that a leap day is the last day of its year and the month
  // lengths follow one formula. For 2024-02-29 the year becomes 2023, with era 5, yoe 23, doy 365
  // and doe 8765, and the result is 5 * 146097 + 8765 - 719468 = 19782.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  long long year;
  int month, day;
};

// The inverse of daysFromCivil: 19782 gives era 5, doe 8765, yoe 23 and doy 365, then mp 11, which
// is day 29 of month 2. January and February belong to the March-based year before, so the year
// gets its 1 back and becomes 2024.
Civil civilFromDays(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// The month must be from 1 to 12, since it indexes the table.
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

std::optional<Time> utc(int y, int mo, int d, int h, int mi, int s) {
  // The month is tested before daysInMonth uses it. Negative hours, minutes and seconds are not
  // tested because digits cannot yield them; a leap second written as 60 is refused.
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) {
    return std::nullopt;
  }
  long long secs = daysFromCivil(y, mo, d) * 86400LL + h * 3600LL + mi * 60LL + s;
  return Time(std::chrono::seconds(secs));
}

// "20261023003001" as UTC.
std::optional<Time> parseCompact(std::string_view s) {
  if (s.size() != 14) return std::nullopt;
  auto y = digits(s, 0, 4), mo = digits(s, 4, 2), d = digits(s, 6, 2);
  auto h = digits(s, 8, 2), mi = digits(s, 10, 2), sec = digits(s, 12, 2);
  if (!y || !mo || !d || !h || !mi || !sec) return std::nullopt;
  return utc(*y, *mo, *d, *h, *mi, *sec);
}

std::string commitText(std::string_view commit, bool modified) {
  // Without a commit the modified mark is dropped too, as it has nothing to attach to.
  if (commit.empty()) return "";
  return " (" + std::string(commit) + (modified ? "+" : "") + ")";
}

}  // namespace

std::optional<Time> parseRFC3339(std::string_view s) {
  // 2006-01-02T15:04:05[.999999999](Z|+07:00)
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':') {
    return std::nullopt;
  }
  auto y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
  auto h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
  if (!y || !mo || !d || !h || !mi || !sec) return std::nullopt;
  auto t = utc(*y, *mo, *d, *h, *mi, *sec);
  if (!t) return std::nullopt;

  // The first character after the seconds; it exists because fewer than 20 characters were refused
  // above.
  size_t pos = 19;
  std::chrono::nanoseconds frac{0};
  if (s[pos] == '.') {
    size_t start = ++pos;
    long long ns = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits after the ninth are read past but dropped, so a longer fraction is cut to
      // nanoseconds and ns cannot overflow.
      if (pos - start < 9) ns = ns * 10 + (s[pos] - '0');
      ++pos;
    }
    size_t n = pos - start;
    if (n == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".5" gives 5, then eight more factors of ten make
    // 500000000.
    for (size_t i = n; i < 9; ++i) ns *= 10;
    frac = std::chrono::nanoseconds(ns);
  }
  std::string_view zone = s.substr(pos);
  long long offset = 0;
  if (zone == "Z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    auto oh = digits(zone, 1, 2), om = digits(zone, 4, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    offset = (*oh * 3600LL + *om * 60LL) * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // The written time is ahead of UTC by the offset, so the offset is subtracted: 04:17:05+02:00 is
  // 02:17:05 UTC.
  return *t - std::chrono::seconds(offset) +
         std::chrono::duration_cast<Time::duration>(frac);
}

std::string formatMinute(Time t) {
  long long secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  // Rounds down before 1970 as well, so that rest stays within 0 to 86399. For -60 seconds this
  // gives day -1 and rest 86340, which is 23:59 on 1969-12-31.
  long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  long long rest = secs - days * 86400;
  Civil c = civilFromDays(days);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02lld:%02lld", c.year, c.month, c.day,
                rest / 3600, rest % 3600 / 60);
  return buf;
}

std::unordered_map<std::string, StampEntry> parseStamp(std::string_view stamp) {
  std::unordered_map<std::string, StampEntry> out;
  // A piece without "=", "@", a commit or a readable time is skipped and the others still count.
  // If a path occurs twice, the later entry replaces the earlier.
  for (std::string_view piece : splitOn(stamp, ';')) {
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view path = piece.substr(0, eq), rest = piece.substr(eq + 1);
    size_t at = rest.find('@');
    if (at == std::string_view::npos) continue;
    std::string_view commit = rest.substr(0, at), time = rest.substr(at + 1);
    if (commit.empty()) continue;
    // The plus sign has to go before parsing, because parseRFC3339 accepts nothing after the zone.
    bool modified = endsWith(time, "+");
    if (modified) time.remove_suffix(1);
    auto t = parseRFC3339(time);
    if (!t) continue;
    out[std::string(path)] = StampEntry{std::string(commit.substr(0, 7)), *t, modified};
  }
  return out;
}

std::string previous(std::string_view version) {
  size_t dot = version.rfind('.');
  if (dot == std::string_view::npos) return std::string(version);
  std::string_view last = version.substr(dot + 1);
  // Eighteen digits always fit a long long; longer numbers are left as they are.
  if (last.empty() || last.size() > 18) return std::string(version);
  long long n = 0;
  for (char c : last) {
    if (c < '0' || c > '9') return std::string(version);
    n = n * 10 + (c - '0');
  }
  // There is no telling what came before a 0. Getting the same text back is how pseudo learns that
  // no earlier version can be named.
  if (n == 0) return std::string(version);
  return std::string(version.substr(0, dot + 1)) + std::to_string(n - 1);
}

Pseudo pseudo(std::string_view version) {
  if (startsWith(version, "v")) version.remove_prefix(1);
  if (endsWith(version, "+incompatible")) version.remove_suffix(13);
  // Taken after the trimming, so even a version that is not a pseudo-version loses its "v" and
  // "+incompatible".
  Pseudo unchanged{std::string(version), "", std::nullopt};

  auto pieces = splitOn(version, '-');
  // The last two pieces are the stamp and the commit; whatever precedes them is the base, which
  // may contain hyphens itself and is joined again below.
  if (pieces.size() < 3 || pieces.back().size() != 12) return unchanged;
  std::string base;
  for (size_t i = 0; i + 2 < pieces.size(); ++i) {
    if (i > 0) base += '-';
    base += pieces[i];
  }
  std::string_view stamp = pieces[pieces.size() - 2];
  std::string commit(pieces.back().substr(0, 7));

  std::string label;
  if (stamp.size() == 14) {
    label = "untagged";
  } else {
    std::string prev = previous(base);
    // "0." and 14 digits mean the commit follows a release: 1.2.4-0.20261023003001 is labelled
    // "1.2.3+". With base 1.2.0 there is no previous version, the search for ".0." below finds
    // nothing either, and the version comes back unchanged.
    if (stamp.size() == 16 && startsWith(stamp, "0.") && prev != base) {
      label = prev + "+";
      stamp.remove_prefix(2);
    } else {
      size_t zero = stamp.find(".0.");
      if (zero == std::string_view::npos) return unchanged;
      // Here the commit follows a pre-release: base 1.2.4 and the stamp "pre.0.20261023003001"
      // give "1.2.4-pre+".
      label = base + "-" + std::string(stamp.substr(0, zero)) + "+";
      stamp.remove_prefix(zero + 3);
    }
  }
  auto t = parseCompact(stamp);
  if (!t) return unchanged;
  return {label, commit, t};
}

Info infoFrom(const BuildInfo* bi, std::string_view name, std::string_view version,
          std::string_view builtText, std::string_view stampText) {
  Info info;
  info.name = name;
  info.version = version;
  info.built = parseRFC3339(builtText);
  // Without build information the path and modules stay empty, but the name, version and build
  // time are still filled in.
  if (bi) {
    info.path = bi->path;
    auto setting = [&](const char* key) -> const std::string* {
      auto it = bi->settings.find(key);
      return it == bi->settings.end() ? nullptr : &it->second;
    };
    if (auto* t = setting("vcs.time")) info.time = parseRFC3339(*t);
    if (auto* m = setting("vcs.modified")) info.modified = *m == "true";
    if (auto* r = setting("vcs.revision")) info.commit = r->substr(0, 7);
  }

  auto stamp = parseStamp(stampText);
  // The stamp is only a fallback for a missing vcs.revision. It then replaces commit, time and
  // modified together, so that facts from two sources are not mixed.
  if (auto it = stamp.find(info.path); it != stamp.end() && info.commit.empty()) {
    info.commit = it->second.commit;
    info.time = it->second.time;
    info.modified = it->second.modified;
  }

  if (!bi) return info;
  for (const auto& dep : bi->deps) {
    bool own = false;
    for (const auto& prefix : kOwnPrefixes) own = own || startsWith(dep.path, prefix);
    if (!own) continue;
    Module m;
    m.path = dep.path;
    size_t slash = dep.path.rfind('/');
    m.name = slash == std::string::npos ? dep.path : dep.path.substr(slash + 1);
    // A replacement's version counts even when it is empty, and an empty one marks the module as
    // local below.
    m.version = dep.replace ? dep.replace->version : dep.version;
    if (m.version.empty() || m.version == "(devel)") {
      m.local = true;
      if (auto it = stamp.find(m.path); it != stamp.end()) {
        m.commit = it->second.commit;
        m.time = it->second.time;
        m.modified = it->second.modified;
      }
    } else {
      Pseudo p = pseudo(m.version);
      m.version = p.label;
      m.commit = p.commit;
      m.time = p.time;
    }
    info.modules.push_back(std::move(m));
  }
  return info;
}

Info readInfo(std::string_view name, std::string_view version) {
  BuildInfo bi;
  bi.path = "qorsh";
  const std::pair<const char*, const char*> settings[] = {
      {"vcs.revision", qorsh_vcs_revision()},
      {"vcs.time", qorsh_vcs_time()},
      {"vcs.modified", qorsh_vcs_modified()},
  };
  for (const auto& [key, value] : settings) {
    // An empty value is left out rather than stored, so that infoFrom sees no commit and can turn
    // to the stamp.
    if (value && *value) bi.settings[key] = value;
  }
  // Our own libraries linked into the program, as the build lists them.
  for (std::string_view lib : splitOn(qorsh_modules(), ';')) {
    // The "(devel)" version makes infoFrom treat the library as local and look up its commit in
    // the stamp.
    if (!lib.empty()) bi.deps.push_back(Dependency{std::string(lib), "(devel)", std::nullopt});
  }
  const char* built = qorsh_build_time();
  const char* stamp = qorsh_module_stamp();
  // A string_view must not be made from a null pointer, hence the empty strings.
  return infoFrom(&bi, name, version, built ? built : "", stamp ? stamp : "");
}

std::string row(size_t width, std::string_view path, std::string_view name,
                std::string_view version, std::string_view commit,
                std::optional<Time> time, bool modified, bool local) {
  std::string label = std::string(name) + ":";
  std::string shown = local ? "(workspace)" : version.empty() ? "unknown" : std::string(version);
  std::string out = "  " + label;
  // The extra 1 is for the colon. The test also keeps the unsigned subtraction from wrapping when
  // the name is longer than width.
  if (label.size() < width + 1) out.append(width + 1 - label.size(), ' ');
  out += " " + shown + commitText(commit, modified);
  if (time) out += " " + formatMinute(*time);
  return out;
}

std::string Info::line() const {
  std::string out = name + " version: " + (version.empty() ? "unknown" : version);
  out += commitText(commit, modified);
  if (built) out += " built: " + formatMinute(*built);
  return out;
}

std::string Info::verbose() const {
  // The program's own name counts toward the width, so that its row lines up with those of the
  // modules.
  size_t width = name.size();
  for (const auto& m : modules) width = std::max(width, m.name.size());
  std::string out = "Application:\n";
  out += row(width, path, name, version, commit, time, modified, false);
  if (built) out += ", built " + formatMinute(*built);
  out += "\n";
  if (!modules.empty()) {
    out += "Dependencies:\n";
    for (const auto& m : modules) {
      out += row(width, m.path, m.name, m.version, m.commit, m.time, m.modified, m.local) + "\n";
    }
  }
  return out;
}

}  // namespace harbex::buildinfo
