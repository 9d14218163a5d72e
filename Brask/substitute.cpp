// Substitution: ":s" with its repeat forms ":&", ":&&", ":~" and the
// normal-mode "&", and the replacement text with its "&", groups, case
// changes and line breaks. All matching lines are rebuilt in one pass and
// put in with one change of the line tree, so ":%s" over a long buffer
// costs one walk of it.
#include "Brask/substitute.h"

#include <utf8proc.h>

#include <cstring>

#include "Brask/excall.h"
#include "Brask/exsyntax.h"
#include "Brask/pattern.h"
#include "Brask/utf8.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

// Puts the previous replacement in place of each "~" that has no backslash: "x~" after "ab" gives
// "xab". An escaped pair is copied whole, backslash included, so "\~" is still escaped when
// expandRep() turns it into a plain "~". The inserted text is not scanned again.
std::string expandTilde(std::string_view rep, std::string_view previous) {
  std::string out;
  for (size_t i = 0; i < rep.size(); ++i) {
    if (rep[i] == '\\' && i + 1 < rep.size()) {
      out += rep.substr(i, 2);
      ++i;
    } else if (rep[i] == '~') {
      out += previous;
    } else {
      out += rep[i];
    }
  }
  return out;
}

namespace {

enum class CaseRule { None, Upper, Lower };

// Maps one code point to one code point, so a change of case never adds or removes characters.
char32_t applyCase(char32_t c, CaseRule rule) {
  auto cp = static_cast<utf8proc_int32_t>(c);
  switch (rule) {
    case CaseRule::Upper: return static_cast<char32_t>(utf8proc_toupper(cp));
    case CaseRule::Lower: return static_cast<char32_t>(utf8proc_tolower(cp));
    default: return c;
  }
}

}  // namespace

void expandRep(std::u32string_view rep, std::string_view text, const std::vector<Pattern::Span>& groups,
               std::string& out) {
  CaseRule once = CaseRule::None, lasting = CaseRule::None;
  auto emit = [&](char32_t c) {
    if (once != CaseRule::None) {
      c = applyCase(c, once);
      once = CaseRule::None;
    } else {
      c = applyCase(c, lasting);
    }
    appendUtf8(out, c);
  };
  auto emitGroup = [&](size_t g) {
    // A group that the pattern lacks, or that took no part in the match, adds nothing.
    if (g >= groups.size() || groups[g].start < 0) return;
    auto s = static_cast<size_t>(groups[g].start), e = static_cast<size_t>(groups[g].end);
    // With no case rule in force the bytes are copied without decoding them.
    if (once == CaseRule::None && lasting == CaseRule::None) {
      out.append(text.substr(s, e - s));
      return;
    }
    for (char32_t c : fromUtf8(text.substr(s, e - s))) emit(c);
  };
  for (size_t i = 0; i < rep.size(); ++i) {
    char32_t c = rep[i];
    if (c == U'&') {
      emitGroup(0);
      continue;
    }
    if (c != U'\\') {
      emit(c);
      continue;
    }
    // A backslash at the very end has nothing to escape and stands for itself.
    if (i + 1 == rep.size()) {
      emit(U'\\');
      continue;
    }
    char32_t e = rep[++i];
    switch (e) {
      case U'0': case U'1': case U'2': case U'3': case U'4':
      case U'5': case U'6': case U'7': case U'8': case U'9': emitGroup(e - U'0'); break;
      case U'u': once = CaseRule::Upper; break;
      case U'l': once = CaseRule::Lower; break;
      case U'U': lasting = CaseRule::Upper; break;
      case U'L': lasting = CaseRule::Lower; break;
      case U'E':
      case U'e': once = lasting = CaseRule::None; break;
      // "\r" is the one that breaks the line, since substitute() splits the built text at '\n'.
      // "\n" puts in a NUL byte, which stays inside its line.
      case U'n': out += '\0'; break;
      case U'r': out += '\n'; break;
      case U't': out += '\t'; break;
      // Other escaped characters, such as "\&" or "\\", lose the backslash and still follow the
      // case rules.
      default: emit(e);
    }
  }
}

// Sorts out the forms by name and argument. Only ":s" with an argument that is not just flags
// brings a new pattern; the others repeat the last one, and ":&&" also keeps its flags. The range
// must be set by now.
Status Editor::exSubstitute(ExCall& c) {
  std::string_view arg = c.arg;
  if (c.name == "&" && !arg.empty() && arg.front() == '&') return substitute(*c.range, "", true, arg.substr(1));
  if (c.name == "substitute" && !arg.empty() && !isSubFlags(arg)) return substitute(*c.range, arg, false, "");
  return substitute(*c.range, "", false, arg);
}

Status Editor::substitute(const Range& range, std::string_view patternPart, bool keepFlags,
                          std::string_view flagsPart, const std::vector<size_t>* only) {
  bool full = !patternPart.empty();
  std::string pat, rep, flags;
  if (full) {
    std::string_view delim = firstChar(patternPart);
    if (badDelim(delim)) return makeError(kBadDelim);
    std::string_view rest = patternPart.substr(delim.size());
    pat = splitDelim(rest, delim);
    std::string raw = splitDelim(rest, delim);
    flags = std::string(rest);
    if (pat.empty()) {
      if (lastSearch_.empty()) return makeError("E35: No previous regular expression");
      pat = lastSearch_;
    }
    rep = expandTilde(raw, lastRep_);
    lastSearch_ = lastSubPat_ = pat;
    lastRep_ = rep;
  } else {
    if (lastSubPat_.empty()) return makeError("E35: No previous regular expression");
    pat = lastSubPat_;
    rep = lastRep_;
    flags = keepFlags ? lastSubFlags_ + std::string(flagsPart) : std::string(flagsPart);
  }
  flags = std::string(trim(flags));
  if (!flags.empty() && flags.front() == '&') flags = lastSubFlags_ + flags.substr(1);

  bool all = false, noError = false, countOnly = false, print = false, confirm = false;
  bool ignoreCase = opt_.ignoreCase;
  size_t k = 0;
  for (; k < flags.size() && std::strchr("gceinIrp#l", flags[k]) && flags[k] != '\0'; ++k) {
    switch (flags[k]) {
      case 'g': all = !all; break;
      case 'c': confirm = true; break;
      case 'e': noError = true; break;
      case 'i': ignoreCase = true; break;
      case 'I': ignoreCase = false; break;
      case 'n': countOnly = true; break;
      case 'p': case '#': case 'l': print = true; break;
      default: break;  // r: accepted, no effect
    }
  }
  if (full) lastSubFlags_ = flags.substr(0, k);
  std::int64_t first = range.first, last = range.last;
  if (std::string_view tail = trim(std::string_view(flags).substr(k)); !tail.empty()) {
    auto n = wholeCount(tail);
    if (!n) return makeError("E488: Trailing characters: " + std::string(tail));
    first = last;
    last = std::min(lineCount(), last + std::min(*n, lineCount()) - 1);
  }
  auto compiled = compilePattern(pat, ignoreCase);
  if (!compiled) return compiled.error();

  // A replacement without "&" or a backslash is copied as it is.
  bool plain = rep.find_first_of("&\\") == std::string::npos;
  std::u32string rep32 = fromUtf8(rep);
  struct Change {
    std::int64_t index;
    std::vector<Line> lines;
  };
  std::vector<Change> changes;
  std::int64_t total = 0, changedLines = 0;
  std::string built;
  // New lines share blocks of memory, as loaded ones do, across commands
  // too: ":g/re/s///" makes one line at a time.
  LineLoader& loader = changeLoader_;
  // With "c" each match is asked for; "a" takes the rest, "q" and "l" stop.
  bool takeRest = false, stopAsking = false;
  std::int64_t declined = 0;
  Pos before = cur_;
  // The substitution in one line; false when nothing matched.
  auto inLine = [&](size_t i, std::string_view text) {
    auto found = compiled->matchesInText(text, !plain, all ? SIZE_MAX : 1);
    if (found.empty()) return false;
    if (found.size() > 1) {
      const Pattern::Span& end = found.back()[0];
      if (end.start == end.end && static_cast<size_t>(end.start) == text.size()) found.pop_back();
    }
    if (confirm && !countOnly) {
      std::vector<std::vector<Pattern::Span>> taken;
      for (auto& m : found) {
        char answer = takeRest ? 'y' : stopAsking ? 'q' : askSubstitute(static_cast<std::int64_t>(i), text, m[0], rep);
        if (answer == 'a') takeRest = true;
        if (answer == 'q' || answer == 'l') stopAsking = true;
        if (answer == 'y' || answer == 'a' || answer == 'l')
          taken.push_back(std::move(m));
        else
          ++declined;
      }
      found = std::move(taken);
      if (found.empty()) return false;
    }
    total += static_cast<std::int64_t>(found.size());
    ++changedLines;
    if (countOnly) return true;
    built.clear();
    size_t prev = 0;
    for (const auto& m : found) {
      built.append(text.substr(prev, static_cast<size_t>(m[0].start) - prev));
      if (plain)
        built += rep;
      else
        expandRep(rep32, text, m, built);
      prev = static_cast<size_t>(m[0].end);
    }
    built.append(text.substr(prev));
    Change change{static_cast<std::int64_t>(i), {}};
    std::string_view rest = built;
    bool ascii = isAscii(built);
    for (;;) {
      size_t nl = rest.find('\n');
      std::string_view piece = rest.substr(0, nl);
      change.lines.push_back(ascii ? loader.latin1(piece) : loader.codes(fromUtf8(piece)));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    changes.push_back(std::move(change));
    return true;
  };
  auto plural = [](std::int64_t n, const char* many) { return n == 1 ? std::string() : std::string(many); };
  // The lines a ":g" chose, each substituted as if on its own: the first
  // one without a match stops (unless "e"), the message is the one the last
  // of them would leave, and the cursor ends on the last line visited.
  Status stopped;
  std::int64_t visited = -1;  // the last line visited, its index before the change
  std::string lineMessage;
  if (only) {
    std::string text;
    for (size_t i : *only) {
      if (interruptRequested()) return interruptedError();
      lineUtf8(lineAt(static_cast<std::int64_t>(i)), text);
      std::int64_t before = total, declinedBefore = declined;
      // A line whose matches were all declined was found all the same.
      if (!inLine(i, text) && declined == declinedBefore && !noError) {
        stopped = makeError("E486: Pattern not found: " + pat);
        visited = static_cast<std::int64_t>(i);
        break;
      }
      visited = static_cast<std::int64_t>(i);
      std::int64_t here = total - before;
      if (here > 0 && countOnly)
        lineMessage = std::to_string(here) + " match" + plural(here, "es") + " on 1 line";
      else if (here > 2)
        lineMessage = std::to_string(here) + " substitutions on 1 line";
      if (stopAsking) break;
    }
  } else {
    compiled->scanLines(
        text_, static_cast<size_t>(first - 1), static_cast<size_t>(last), false,
        [&](size_t i, std::string_view text) {
          inLine(i, text);
          return stopAsking || interruptRequested();
        },
        &stop_);
    if (interrupted_) return interruptedError();
    if (total == 0) {
      cur_ = before;
      if (noError || declined > 0) return {};
      return makeError("E486: Pattern not found: " + pat);
    }
    if (countOnly) {
      setMessage(std::to_string(total) + " match" + plural(total, "es") + " on " + std::to_string(changedLines) +
                 " line" + plural(changedLines, "s"));
      return {};
    }
  }
  // One replacement from the first changed line to the last: unchanged
  // lines keep their places, a changed line keeps its id on its first
  // piece, and the pieces after it get new ids.
  std::int64_t added = 0;  // lines the changes before `visited` added
  std::int64_t lastLine = -1;
  if (!changes.empty() && !countOnly) {
    std::int64_t a = changes.front().index, b = changes.back().index + 1;
    std::vector<Line> lines;
    std::vector<LineId> ids;
    lines.reserve(static_cast<size_t>(b - a) + changes.size());
    ids.reserve(lines.capacity());
    size_t next = 0;
    std::int64_t i = a;
    text_.forEach(static_cast<size_t>(a), static_cast<size_t>(b), [&](const Line& l, LineId id) {
      if (next < changes.size() && changes[next].index == i) {
        bool firstPiece = true;
        for (Line& piece : changes[next].lines) {
          lines.push_back(std::move(piece));
          ids.push_back(firstPiece ? id : ++nextId_);
          firstPiece = false;
        }
        if (i < visited) added += static_cast<std::int64_t>(changes[next].lines.size()) - 1;
        ++next;
      } else {
        lines.push_back(l);
        ids.push_back(id);
      }
      ++i;
      return true;
    });
    replaceWithIds(static_cast<size_t>(a), static_cast<size_t>(b), lines, ids);
    lastLine = a + static_cast<std::int64_t>(lines.size()) - 1;
  }
  if (only) {
    if (!changes.empty() && !countOnly && changes.back().index == visited)
      cur_ = Pos{lastLine, firstNonBlank(lastLine)};
    else if (visited >= 0)
      cur_ = Pos{visited + added, 0};
    if (!lineMessage.empty()) setMessage(lineMessage);
    return stopped;
  }
  cur_ = Pos{lastLine, firstNonBlank(lastLine)};
  if (print)
    setMessage(printLine(lastLine, false, false));
  else if (total > 2)
    setMessage(std::to_string(total) + " substitutions on " + std::to_string(changedLines) + " line" +
               plural(changedLines, "s"));
  return {};
}

// Whether ":g" can run its command as one substitution over the lines it
// chose: ":s" with a new pattern and no count (which would reach other
// lines), no "~" (which grows with every line), no flag that prints, and
// nothing after a "|". With "c" each match is asked for, and "q" stops
// the whole command.
bool Editor::substitutesEach(std::string_view command, std::string_view& patternPart) {
  command = trimLeft(command);
  if (command.size() < 2 || command[0] != 's') return false;
  std::string_view part = command.substr(1);
  if (isSubFlags(part) || badDelim(firstChar(part))) return false;
  if (part.find('~') != std::string_view::npos || commandBar(part) != std::string_view::npos) return false;
  // The flags after the replacement: no count may follow them.
  std::string_view delim = firstChar(part);
  std::string_view rest = part.substr(delim.size());
  (void)splitDelim(rest, delim);
  (void)splitDelim(rest, delim);
  rest = trim(rest);
  while (!rest.empty() && std::strchr("geinIrc", rest.front())) rest.remove_prefix(1);
  if (!trim(rest).empty()) return false;
  patternPart = part;
  return true;
}

}  // namespace brask
