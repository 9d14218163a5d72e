// The global commands ":g", ":g!" and ":v": remember the lines that match
// (or do not), then run a command on each of them that is still there.
#include <algorithm>

#include "Brask/excall.h"
#include "Brask/exsyntax.h"
#include "Brask/pattern.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

namespace {

// How far past the line found last the next remembered line is looked for
// before the whole tree is asked.
constexpr size_t kNearby = 64;

}  // namespace

Status Editor::exGlobal(ExCall& c) {
  if (c.inGlobal) return makeError("E147: Cannot do :global recursive");
  bool inverted = c.name == "vglobal";
  std::string_view arg = c.arg;
  if (!arg.empty() && arg.front() == '!') {
    inverted = true;
    arg.remove_prefix(1);
  }
  Range r = *c.range;
  if (r.count == 0) r = Range{1, lineCount(), 2};
  return global(r, arg, inverted, *c.out);
}

Status Editor::global(Range r, std::string_view arg, bool inverted, std::vector<std::string>& out) {
  if (arg.empty()) return makeError("E476: Invalid command");
  std::string_view delim = firstChar(arg);
  if (badDelim(delim)) return makeError(kBadDelim);
  std::string_view rest = arg.substr(delim.size());
  std::string pat = splitDelim(rest, delim);
  if (pat.empty()) {
    if (lastSearch_.empty()) return makeError("E35: No previous regular expression");
    pat = lastSearch_;
  }
  lastSearch_ = pat;
  auto compiled = compilePattern(pat, opt_.ignoreCase);
  if (!compiled) return compiled.error();
  std::string command = trim(rest).empty() ? std::string("p") : std::string(rest);

  // First pass: the ids of the lines to visit, in order.
  auto from = static_cast<size_t>(r.first - 1), to = static_cast<size_t>(r.last);
  std::vector<size_t> matching;
  compiled->scanLines(
      text_, from, to, false,
      [&](size_t i, std::string_view) {
        matching.push_back(i);
        return false;
      },
      &stop_);
  if (interrupted_) return interruptedError();
  std::vector<LineId> ids;
  std::vector<bool> chosen(to - from);
  size_t next = 0, i = from;
  text_.forEach(from, to, [&](const Line&, LineId id) {
    bool matches = next < matching.size() && matching[next] == i;
    if (matches) ++next;
    if (matches != inverted) {
      ids.push_back(id);
      chosen[i - from] = true;
    }
    ++i;
    return true;
  });
  if (ids.empty()) {
    setMessage((inverted ? "Pattern found in every line: " : "Pattern not found: ") + pat);
    return {};
  }
  if (std::string_view word = trim(command); std::string_view("delete").substr(0, word.size()) == word) {
    deleteChosen(from, chosen);
    return {};
  }
  if (movesToTop(command)) {
    moveChosenToTop(from, chosen);
    return {};
  }
  if (std::string_view part; substitutesEach(command, part)) {
    std::vector<size_t> lines;
    lines.reserve(ids.size());
    for (size_t k = 0; k < chosen.size(); ++k)
      if (chosen[k]) lines.push_back(from + k);
    // The cursor is on the first line, as the first command would find it.
    cur_ = Pos{static_cast<std::int64_t>(lines.front()), 0};
    Range here{cur_.line + 1, cur_.line + 1, 0};
    Status s = substitute(here, part, false, "", &lines);
    if (!s) return s;
    clampCursor();
    cur_.col = firstNonBlank(cur_.line);
    return {};
  }

  // Second pass. Each line is looked for from where the one before it was
  // found: a command that deletes or changes lines leaves the rest of them
  // near their old places, so a lookup costs a few steps, not a search of
  // the buffer.
  size_t hint = 0;
  for (LineId id : ids) {
    if (interruptRequested()) return interruptedError();
    std::optional<size_t> at;
    size_t n = text_.size();
    size_t start = std::min(hint, n - 1);
    size_t k = start;
    text_.forEach(start, std::min(n, start + kNearby), [&](const Line&, LineId here) {
      if (here == id) {
        at = k;
        return false;
      }
      ++k;
      return true;
    });
    if (!at) at = text_.find(id);
    if (!at) continue;  // deleted by an earlier command
    hint = *at;
    cur_ = Pos{static_cast<std::int64_t>(*at), 0};
    if (Status s = exLine(command, out, true); !s) return s;
    if (quit_) break;
  }
  clampCursor();
  cur_.col = firstNonBlank(cur_.line);
  return {};
}

// ":g/re/m0": every remembered line in turn moved above the first one
// leaves them at the top in reverse order, the others as they were below
// them; done with one rebuild instead of one move per line.
bool Editor::movesToTop(std::string_view command) {
  command = trim(command);
  size_t len = 0;
  while (len < command.size() && command[len] >= 'a' && command[len] <= 'z') ++len;
  std::string_view word = command.substr(0, len);
  return !word.empty() && std::string_view("move").substr(0, word.size()) == word && trim(command.substr(len)) == "0";
}

void Editor::moveChosenToTop(size_t from, const std::vector<bool>& chosen) {
  std::vector<Line> moved, kept;
  std::vector<LineId> movedIds, keptIds;
  size_t i = 0;
  text_.forEach(from, from + chosen.size(), [&](const Line& l, LineId id) {
    if (chosen[i]) {
      moved.push_back(l);
      movedIds.push_back(id);
    } else {
      kept.push_back(l);
      keptIds.push_back(id);
    }
    ++i;
    return true;
  });
  std::reverse(moved.begin(), moved.end());
  std::reverse(movedIds.begin(), movedIds.end());
  if (from == 0) {
    moved.insert(moved.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    movedIds.insert(movedIds.end(), keptIds.begin(), keptIds.end());
    replaceWithIds(0, chosen.size(), moved, movedIds);
  } else {
    replaceWithIds(from, from + chosen.size(), kept, keptIds);
    replaceWithIds(0, 0, moved, movedIds);
  }
  cur_ = Pos{0, firstNonBlank(0)};
}

// ":g/re/d" deletes all the remembered lines with one change of the line
// tree, leaving what deleting them one at a time would: the same text, the
// last nine of them in the numbered registers (earlier ones would have been
// shifted out), and the cursor on the line after the last one deleted.
void Editor::deleteChosen(size_t from, const std::vector<bool>& chosen) {
  std::vector<Line> kept;
  std::vector<LineId> keptIds;
  std::vector<std::int64_t> gone;
  size_t i = 0;
  text_.forEach(from, from + chosen.size(), [&](const Line& l, LineId id) {
    if (chosen[i]) {
      gone.push_back(static_cast<std::int64_t>(from + i));
    } else {
      kept.push_back(l);
      keptIds.push_back(id);
    }
    ++i;
    return true;
  });
  for (size_t k = gone.size() > 9 ? gone.size() - 9 : 0; k < gone.size(); ++k)
    setReg(0, textOf(Pos{gone[k], 0}, Pos{gone[k], 0}, true), true, false);
  replaceWithIds(from, from + chosen.size(), kept, keptIds);
  std::int64_t after = gone.back() - static_cast<std::int64_t>(gone.size() - 1);
  cur_.line = std::min(after, lineCount() - 1);
  cur_.col = firstNonBlank(cur_.line);
}

}  // namespace brask
