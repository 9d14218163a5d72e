// The ex line commands: print and its forms, copy, move, delete, yank,
// join, shift, read, and the helpers they share (a register and a count
// after the command, the destination of copy and move, putting lines in).
#include <algorithm>
#include <cstdio>

#include "Brask/excall.h"
#include "Brask/exsyntax.h"
#include "Brask/fileformat.h"
#include "Brask/utf8.h"

namespace brask {

using harbex::makeError;
using harbex::Status;

// The register and the final lines of a delete or yank, once the text after the command has been
// applied to its range. A reg of 0 means that no register was named.
struct Editor::RegRange {
  char32_t reg = 0;
  std::int64_t first = 0, last = 0;  // 1-based
};

// A first character that isn't a digit names the register; what follows must be a count or
// nothing. "a 3" gives register a and count 3, while "x y" fails on "y". The register is taken as
// a whole UTF-8 character, not a byte.
harbex::Result<Editor::RegRange> Editor::regAndCount(const Range& r, std::string_view arg) const {
  RegRange out{0, r.first, r.last};
  if (!arg.empty() && !(arg.front() >= '0' && arg.front() <= '9')) {
    std::string_view c = firstChar(arg);
    out.reg = fromUtf8(c).front();
    arg = trimLeft(arg.substr(c.size()));
  }
  if (!arg.empty()) {
    auto n = wholeCount(arg);
    if (!n) return makeError("E488: Trailing characters: " + std::string(arg));
    out.first = r.last;
    out.last = std::min(lineCount(), r.last + std::min(*n, lineCount()) - 1);
  }
  out.first = std::max<std::int64_t>(out.first, 1);
  return out;
}

// Gives the line after which the text goes, so 0 means before the first line. Relative addresses
// count from the cursor line, not from the command's range. Both a missing address and leftover
// text, as in "2x", give E14.
harbex::Result<std::int64_t> Editor::destination(std::string_view arg) {
  arg = trimLeft(arg);
  auto a = parseAddressFrom(arg, cur_.line + 1);
  if (!a) return a.error();
  if (!*a || !trim(arg).empty()) return makeError("E14: Invalid address");
  if (**a > lineCount()) return makeError("E16: Invalid range");
  return **a;
}

// Changes of one or two lines are not reported.
void Editor::reportLines(std::int64_t n, std::string_view word) {
  if (n < 3) return;
  setMessage(word == "yanked" ? std::to_string(n) + " lines yanked"
                              : std::to_string(n) + " " + std::string(word) + " lines");
}

// Takes a 0-based index and shows the 1-based number. A tab stays a real tab unless list is set;
// then it goes through appendRuneCells like the other characters and comes out as "^I". The "$"
// marks the line's end, making trailing blanks visible.
std::string Editor::printLine(std::int64_t i, bool number, bool list) const {
  std::string out;
  if (number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6lld  ", static_cast<long long>(i + 1));
    out = buf;
  }
  std::vector<char32_t> cells;
  const Line& l = lineAt(i);
  for (size_t k = 0; k < l.size(); ++k) {
    char32_t c = l[k];
    if (c == U'\t' && !list) {
      out += '\t';
      continue;
    }
    cells.clear();
    appendRuneCells(cells, c);
    for (char32_t cell : cells)
      if (cell != 0) appendUtf8(out, cell);
  }
  if (list) out += '$';
  return out;
}

// Inserts before the 0-based index, which is the same number as the 1-based line the text goes
// after. The cursor lands on the first new line; with nothing to insert it doesn't move.
void Editor::putLines(std::int64_t index, std::vector<Line> lines) {
  if (lines.empty()) return;
  replaceLines(index, index, std::move(lines));
  cur_ = Pos{index, firstNonBlank(index)};
}

// first and last are 1-based and inclusive; dest is the line to put the text after. A copy doesn't
// pass the ids on, so they stay with the original lines.
Status Editor::moveLines(std::int64_t first, std::int64_t last, std::int64_t dest, bool move) {
  std::vector<Line> lines;
  std::vector<LineId> ids;
  auto collect = [&](std::int64_t from, std::int64_t to) {
    text_.forEach(static_cast<size_t>(from), static_cast<size_t>(to), [&](const Line& l, LineId id) {
      lines.push_back(l);
      ids.push_back(id);
      return true;
    });
  };
  if (!move) {
    collect(first - 1, last);
    auto k = static_cast<std::int64_t>(lines.size());
    putLines(dest, std::move(lines));
    // putLines leaves the cursor on the first new line, but a copy must end on the last one.
    cur_.line = dest + k - 1;
    cur_.col = firstNonBlank(cur_.line);
    return {};
  }
  if (dest >= first && dest < last) return makeError("E134: Cannot move a range of lines into itself");
  // The range is already in place, so only the cursor moves. A range covering the whole buffer
  // can't get past this point with a dest from destination(), so the removal below never empties
  // the text.
  if (dest == last || dest == first - 1) {
    cur_ = Pos{last - 1, firstNonBlank(last - 1)};
    return {};
  }
  // The range comes out of the tree and goes back in at the destination,
  // keeping its ids (and so its marks); the lines in between are not
  // touched, so a move costs the lines moved, not the distance.
  std::int64_t k = last - first + 1;
  // The lines must be collected before they are removed, since they are read from the tree.
  collect(first - 1, last);
  replaceWithIds(static_cast<size_t>(first - 1), static_cast<size_t>(last), {}, {});
  std::int64_t at = dest < first ? dest : dest - k;  // 0-based, in the buffer without the range
  replaceWithIds(static_cast<size_t>(at), static_cast<size_t>(at), lines, ids);
  std::int64_t lastMoved = at + k - 1;
  cur_ = Pos{lastMoved, firstNonBlank(lastMoved)};
  return {};
}

// An empty name means the buffer's own file. The file is read and decoded in full before the
// buffer is touched, so a failure changes nothing. An empty file succeeds and leaves the cursor
// alone.
Status Editor::readFile(const Range& r, std::string_view name) {
  std::string target = name.empty() ? name_ : std::string(name);
  if (target.empty()) return makeError("E32: No file name");
  auto in = files_->readFile(target);
  if (!in) return makeError("E484: Can't open file " + target);
  auto d = decodeStream(**in, 1);
  if (!d) return makeError("E484: Can't open file " + target);
  if (d->lineCount == 0) return {};
  std::vector<Line> lines;
  lines.reserve(d->lines.size());
  d->lines.forEach(0, d->lines.size(), [&](const Line& l, LineId) {
    lines.push_back(l);
    return true;
  });
  putLines(r.last, std::move(lines));
  return {};
}

// The commands.

Status Editor::exPrint(ExCall& c) {
  bool number = c.name == "#" || c.name == "number";
  bool list = c.name == "list";
  for (std::int64_t i = c.range->first; i <= c.range->last; ++i) c.out->push_back(printLine(i - 1, number, list));
  cur_ = Pos{c.range->last - 1, firstNonBlank(c.range->last - 1)};
  return {};
}

Status Editor::exCopy(ExCall& c) {
  auto dest = destination(c.arg);
  if (!dest) return dest.error();
  return moveLines(c.range->first, c.range->last, *dest, false);
}

Status Editor::exMove(ExCall& c) {
  auto dest = destination(c.arg);
  if (!dest) return dest.error();
  return moveLines(c.range->first, c.range->last, *dest, true);
}

Status Editor::exDelete(ExCall& c) {
  auto r = regAndCount(*c.range, c.arg);
  if (!r) return r.error();
  // The text must be saved to the register before the lines go.
  setReg(r->reg, textOf(Pos{r->first - 1, 0}, Pos{r->last - 1, 0}, true), true, false);
  replaceLines(r->first - 1, r->last, {});
  cur_.line = std::min(r->first, lineCount()) - 1;
  cur_.col = firstNonBlank(cur_.line);
  reportLines(r->last - r->first + 1, "fewer");
  return {};
}

Status Editor::exYank(ExCall& c) {
  auto r = regAndCount(*c.range, c.arg);
  if (!r) return r.error();
  setReg(r->reg, textOf(Pos{r->first - 1, 0}, Pos{r->last - 1, 0}, true), true, true);
  reportLines(r->last - r->first + 1, "yanked");
  return {};
}

Status Editor::exJoin(ExCall& c) {
  std::int64_t from = c.range->first, to = c.range->last;
  if (auto n = wholeCount(trim(c.arg))) {
    from = c.range->last;
    to = c.range->last + std::min(*n, lineCount()) - 1;
  } else if (c.range->count < 2) {
    to = from + 1;
  }
  to = std::min(to, lineCount());
  cur_ = Pos{from - 1, 0};
  // On the last line the limit above makes to equal from, so ":$j" changes nothing and is no
  // error.
  if (to > from) join(to - from + 1);
  cur_.col = firstNonBlank(cur_.line);
  return {};
}

Status Editor::exShift(ExCall& c) {
  char shiftChar = c.name[0];
  std::int64_t steps = 1;
  // The command's own character is the first step and each repeat adds one, with blanks allowed
  // between, so "> >" shifts twice. Counting stops at the first other character.
  for (char x : c.arg) {
    if (x == shiftChar)
      ++steps;
    else if (!isBlank(x))
      break;
  }
  shift(c.range->first - 1, c.range->last - 1, steps, shiftChar == '>');
  cur_ = Pos{c.range->last - 1, firstNonBlank(c.range->last - 1)};
  return {};
}

Status Editor::exRead(ExCall& c) {
  if (!c.arg.empty() && c.arg.front() == '!')
    return makeError("E319: Sorry, the command is not available in this version");
  return readFile(*c.range, trim(c.arg));
}

}  // namespace brask
