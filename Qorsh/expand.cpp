/*
 * Turns the references in a command line, such as %name%, %1, %~dp0 and !name!, into their values.
 * expandPercent and expandDelayed walk the text once from left to right and append values without
 * scanning them again, so signs inside a value stay as they are. Both hand the text between two
 * signs to expandVar, which looks up the name and passes the rest to substring or replaceVar.
 * Batch parameters with a tilde go through tildeArg to modify or modifyFound. An empty optional
 * from expandVar means undefined, which the two callers treat by their own rules.
 */
#include "Qorsh/expand.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Harbex/strings.h"
#include "Qorsh/batch.h"
#include "Qorsh/external.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// A decimal number as the substring form reads it: an optional sign and
// digits, nothing else (otherwise 0). Values beyond the 64-bit range stick
// at its ends instead of wrapping.
int64_t substringNumber(std::string_view s) {
  // Blanks go before the sign is looked at, so " 6 " is 6, while a blank after the sign, as in "-
  // 5", fails the digit test and gives 0.
  s = trimBlanks(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t n = 0;
  for (char c : s) {
    if (!isDigit(c)) return 0;
    int d = c - '0';
    // The comparison comes before the multiplication so that n * 10 + d cannot overflow; once n is
    // kMax it stays there for the digits that follow.
    n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
  }
  return negative ? -n : n;
}

// The byte ranges [begin, end) where search occurs in value, compared code
// point by code point under simple case folding, left to right without
// overlaps. The ranges are in the value's own bytes, so a letter whose other
// case has another length never shifts them. Knuth-Morris-Pratt keeps it
// linear in the length of the value.
std::vector<std::pair<size_t, size_t>> foldMatches(std::string_view value,
                                                   std::string_view search, bool firstOnly) {
  std::vector<std::pair<size_t, size_t>> out;
  std::vector<int32_t> pat;
  for (size_t i = 0, len = 0; i < search.size(); i += len) pat.push_back(foldRune(decodeRune(search, i, len)));
  if (pat.empty()) return out;

  // border[i] is the length of the longest proper prefix of pat that also ends at i; for "aab" the
  // table is 0, 1, 0. After a mismatch the scan falls back to it instead of rereading the value.
  std::vector<size_t> border(pat.size(), 0);
  for (size_t i = 1, k = 0; i < pat.size(); ++i) {
    while (k > 0 && pat[i] != pat[k]) k = border[k - 1];
    if (pat[i] == pat[k]) ++k;
    border[i] = k;
  }

  // Start offsets of the last pat.size() code points seen, in a ring.
  std::vector<size_t> starts(pat.size());
  size_t k = 0;
  size_t count = 0;  // code points seen
  for (size_t i = 0, len = 0; i < value.size(); i += len) {
    int32_t c = foldRune(decodeRune(value, i, len));
    starts[count % pat.size()] = i;
    ++count;
    while (k > 0 && c != pat[k]) k = border[k - 1];
    if (c == pat[k]) ++k;
    if (k == pat.size()) {
      // count - pat.size() is the index of the match's first code point, whose slot has not been
      // overwritten yet. For "aab" in "aaaaab" the match ends at count 6, and slot 3 % 3 = 0 holds
      // offset 3, so the range is [3, 6).
      out.emplace_back(starts[(count - pat.size()) % pat.size()], i + len);
      if (firstOnly) break;
      k = 0;
    }
  }
  return out;
}

// The shift moves 1 to 9 but not 0: with shift 1, digit 1 reads args[2]. A number past the last
// argument gives the empty text.
std::string batchParam(const BatchFile& b, int digit) {
  if (digit == 0) return b.args.empty() ? std::string() : b.args[0];
  size_t idx = b.shift + static_cast<size_t>(digit);
  return idx < b.args.size() ? b.args[idx] : std::string();
}

bool hasLetter(std::string_view mods, char c) { return mods.find(c) != std::string_view::npos; }

}  // namespace

std::string substring(std::string_view value, std::string_view range) {
  // Positions count characters: code points of valid UTF-8, any other byte
  // one each. at[k] is where character k begins (in ASCII text, k itself).
  bool ascii = std::none_of(value.begin(), value.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::vector<size_t> at;
  if (!ascii) {
    for (size_t i = 0, n = 0; i < value.size(); i += n) {
      at.push_back(i);
      decodeRune(value, i, n);
    }
    // The extra entry lets offset(len) give the end of the value; it is also why len is one less
    // than the table's size.
    at.push_back(value.size());
  }
  auto offset = [&](int64_t k) {
    return ascii ? static_cast<size_t>(k) : at[static_cast<size_t>(k)];
  };
  const int64_t len = static_cast<int64_t>(ascii ? value.size() : at.size() - 1);
  size_t comma = range.find(',');
  int64_t start = substringNumber(range.substr(0, comma));
  // A start before the first character becomes 0: with 11 characters, -5 gives 6 and -20 gives 0.
  if (start < 0) start = std::max<int64_t>(0, len + start);
  start = std::min(start, len);
  int64_t end = len;
  if (comma != std::string_view::npos) {
    int64_t count = substringNumber(range.substr(comma + 1));
    // A negative count leaves that many characters off the end, and max keeps end from falling
    // before start, where to - from would wrap. The other branch compares count with what is left,
    // because start + count could overflow for a count at the 64-bit limit.
    if (count < 0) end = std::max(start, len + count);
    else end = count > len - start ? len : start + count;
  }
  size_t from = offset(start), to = offset(end);
  return std::string(value.substr(from, to - from));
}

std::string replaceVar(std::string_view value, std::string_view search,
                       std::string_view replacement) {
  // For "*l" in "Hello World" the first match is [2, 3), so the result is the replacement followed
  // by "lo World". A lone "*" has nothing to look for and leaves the value alone.
  if (!search.empty() && search[0] == '*') {
    if (search.size() == 1) return std::string(value);
    auto m = foldMatches(value, search.substr(1), true);
    if (m.empty()) return std::string(value);
    std::string out(replacement);
    out += value.substr(m[0].second);
    return out;
  }
  auto matches = foldMatches(value, search, false);
  if (matches.empty()) return std::string(value);
  std::string out;
  // The end of the last match; the text from here to the next match is copied with its own case.
  size_t copied = 0;
  for (auto [begin, end] : matches) {
    out += value.substr(copied, begin - copied);
    out += replacement;
    copied = end;
  }
  out += value.substr(copied);
  return out;
}

std::optional<std::string> expandVar(const Shell& sh, std::string_view reference) {
  // A drive's directory, "=C:", has its colon in the name.
  bool driveVar = reference.size() >= 3 && reference[0] == '=' && reference[2] == ':';
  // Starting at 3 skips the colon inside the drive name: "=C::~0,2" splits into "=C:" and "~0,2".
  size_t colon = reference.find(':', driveVar ? 3 : 0);
  std::string_view name = reference.substr(0, colon);
  if (name.empty()) return std::nullopt;
  auto value = sh.getVar(name);
  if (!value || colon == std::string_view::npos) return value;
  std::string_view mod = reference.substr(colon + 1);
  if (!mod.empty() && mod[0] == '~') return substring(*value, mod.substr(1));
  // The first "=" ends the search text, so the replacement may hold more of them. Without one, or
  // with nothing before it, the value is returned unmodified.
  size_t eq = mod.find('=');
  if (eq == std::string_view::npos || eq == 0) return value;
  return replaceVar(*value, mod.substr(0, eq), mod.substr(eq + 1));
}

std::optional<TildeArg> tildeArg(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (isDigit(c)) return TildeArg{std::string(text.substr(0, i)), c - '0', i + 1, {}};
    if (c == '$') {
      size_t colon = text.find(':', i + 1);
      // The order matters: the position after the colon is checked against the size before the
      // digit there is read.
      if (colon == std::string_view::npos || colon == i + 1 || colon + 1 >= text.size() ||
          !isDigit(text[colon + 1])) {
        return std::nullopt;
      }
      return TildeArg{std::string(text.substr(0, i)), text[colon + 1] - '0', colon + 2,
                      std::string(text.substr(i + 1, colon - i - 1))};
    }
    switch (asciiLower(c)) {
      case 'f': case 'd': case 'p': case 'n': case 'x':
      case 's': case 'a': case 't': case 'z':
        continue;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string modify(const Shell& sh, std::string_view value, std::string_view modifiers) {
  std::string_view v = trimQuotes(value);
  // An empty value ends here, so "%~dp5" without a fifth argument is empty and does not become the
  // current directory.
  if (modifiers.empty() || v.empty()) return std::string(v);
  std::string mods;
  for (char c : modifiers) mods += asciiLower(c);
  std::string full = sh.fullPath(v);

  bool d = hasLetter(mods, 'd'), p = hasLetter(mods, 'p');
  bool n = hasLetter(mods, 'n'), x = hasLetter(mods, 'x');
  // f has an effect only when none of the four parts is asked for; next to d, p, n or x it is
  // ignored.
  if (hasLetter(mods, 'f') && !d && !p && !n && !x) return full;

  if (!hasLetter(mods, 'z')) {
    std::string_view f = full;
    // Without a letter and colon in front, the whole path stays in drive and the other parts are
    // empty.
    std::string_view drive = f, path, name, ext;
    if (f.size() >= 2 && f[1] == ':') {
      drive = f.substr(0, 2);
      std::string_view rest = f.substr(2);
      size_t slash = rest.rfind('\\');
      if (slash == std::string_view::npos) {
        path = rest;
      } else {
        // path keeps its closing backslash, so the four parts joined give the full path again.
        path = rest.substr(0, slash + 1);
        name = rest.substr(slash + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string_view::npos) {
          ext = name.substr(dot);
          name = name.substr(0, dot);
        }
      }
    }
    // The parts come in this fixed order whatever the order of the letters: "xn" gives the same as
    // "nx".
    std::string out;
    if (d) out += drive;
    if (p) out += path;
    if (n) out += name;
    if (x) out += ext;
    return out;
  }

  auto hp = sh.hostPath(v);
  if (!hp || !sh.host.files) return "";
  auto info = sh.host.files->stat(*hp);
  if (!info) return "";
  return std::to_string(info->size);
}

std::string modifyFound(const Shell& sh, std::string_view value, std::string_view modifiers,
                        std::string_view searchVar) {
  std::string_view name = trimQuotes(value);
  auto dirs = sh.getVar(searchVar);
  if (name.empty() || !dirs || !sh.host.files) return "";
  // The first directory that holds the name; executable: as a program.
  auto search = [&](std::string_view wanted, bool executable) -> std::optional<std::string> {
    for (std::string_view piece : harbex::splitOn(*dirs, ';')) {
      std::string_view dir = trimQuotes(piece);
      if (dir.empty()) continue;
      // The join below adds a backslash of its own.
      if (dir.back() == '\\') dir.remove_suffix(1);
      auto host = sh.hostPath(std::string(dir) + "\\" + std::string(wanted));
      if (!host) continue;
      auto found = findIgnoringCase(sh, *host);
      if (found && (!executable || isExecutableFile(sh, *found))) return found;
    }
    return std::nullopt;
  };
  // The name as written is tried in all directories before the shortened one is tried in any, so
  // an exact match late in the list beats a program found by its stem early in it.
  auto found = search(name, false);
  if (!found) {
    // node.exe finds the program node.
    if (auto stem = withoutProgramExtension(name)) found = search(*stem, true);
  }
  if (!found) return "";
  std::string full = sh.drives.windowsPath(*found);
  return modifiers.empty() ? full : modify(sh, full, modifiers);
}

std::string expandPercent(const Shell& sh, std::string_view text, bool batch) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t pct = text.find('%', i);
    if (pct == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, pct - i);
    i = pct;
    const bool hasNext = i + 1 < text.size();

    // This has to come before the search for a closing sign, which would read the pair as an empty
    // reference and drop it.
    if (batch && hasNext && text[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // batch can be true while sh.batch is null; "%1" is then read as the start of an ordinary
    // reference.
    if (batch && hasNext && sh.batch) {
      char c = text[i + 1];
      if (isDigit(c)) {
        out += batchParam(*sh.batch, c - '0');
        i += 2;
        continue;
      }
      if (c == '*') {
        out += sh.batch->allArgs();
        i += 2;
        continue;
      }
      if (c == '~') {
        // When tildeArg refuses the text, control falls through to the named references below.
        if (auto t = tildeArg(text.substr(i + 2))) {
          // The modifiers of 0 describe the batch file, in a label too.
          const BatchFile& b = *sh.batch;
          bool file = t->digit == 0 && !t->modifiers.empty() && !b.path.empty();
          std::string arg = file ? b.path : batchParam(b, t->digit);
          out += t->searchVar.empty() ? modify(sh, arg, t->modifiers)
                                      : modifyFound(sh, arg, t->modifiers, t->searchVar);
          i += 2 + t->length;
          continue;
        }
      }
    }

    size_t close = text.find('%', i + 1);
    if (close == std::string_view::npos) {
      if (!batch) out += '%';
      ++i;
      continue;
    }
    std::string_view ref = text.substr(i + 1, close - i - 1);
    if (auto v = expandVar(sh, ref)) {
      out += *v;
      i = close + 1;
    } else if (!batch) {
      // Just the opening sign is passed over, so the closing one can open the next reference: with
      // Y undefined, "a%Y%X%b" gives "a%Y", the value of X and "b".
      out += '%';
      ++i;
    } else {
      // An undefined reference goes whole, blanks and all, so that the
      // inline comments "%= note =%" expand to nothing. ("%%" never gets
      // here, so the reference is not empty.)
      i = close + 1;
    }
  }
  return out;
}

std::string expandDelayed(const Shell& sh, std::string_view text) {
  // Returning early also keeps the carets: "a^^b" stays whole, while in a text with a "!" the pair
  // becomes one.
  if (!sh.delayed || text.find('!') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '^') {
      // The character after a caret is copied unseen, so "^!" gives a plain "!". A caret at the
      // very end disappears.
      if (i + 1 < text.size()) out += text[i + 1];
      i += 2;
      continue;
    }
    if (c != '!') {
      out += c;
      ++i;
      continue;
    }
    // This search takes no notice of carets, so a caret between the two signs belongs to the
    // reference.
    size_t close = text.find('!', i + 1);
    if (close == std::string_view::npos) {
      ++i;
      continue;
    }
    if (auto v = expandVar(sh, text.substr(i + 1, close - i - 1))) out += *v;
    i = close + 1;
  }
  return out;
}

}  // namespace qorsh
