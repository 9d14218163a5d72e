// The command loop, normal-mode commands, operators and the editing
// operations they share.
#include <utf8proc.h>

#include <algorithm>

#include "Brask/editor.h"
#include "Brask/utf8.h"
#include "Harbex/strings.h"

namespace brask {

namespace {

namespace scr = harbex::screen;
using scr::ctrlCode;

// Caps every count read from keys. Two capped counts multiplied, as in the product operate makes
// of "2d3w", stay near 10^16, so adding a line number to that still fits in 64 bits.
constexpr std::int64_t kMaxCount = 99999999;

bool isDigitKey(Code k) { return k >= '0' && k <= '9'; }

// Reads the digits of a count that begins with k (a digit 1-9).
template <class Next>
std::int64_t readCount(Code& k, Next next) {
  // A 0 counts as a digit only after another digit, because alone it is a motion. For "10l" n
  // becomes 1, then 10, and the loop stops with k holding "l", the first key that is no digit.
  // With no digits at all the result is 0, which callers take as "no count given".
  std::int64_t n = 0;
  while (isDigitKey(k) && (k != '0' || n > 0)) {
    n = std::min(n * 10 + (k - '0'), kMaxCount);
    k = next();
  }
  return n;
}

// The lines of a linewise register text: a final "\n" ends the last line.
std::vector<std::u32string> splitLines(std::string_view text) {
  // Only one final "\n" is dropped: "a\n\n" gives the lines "a" and "", while "a\n" gives just "a"
  // instead of a stray empty line after it.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::vector<std::u32string> out;
  for (std::string_view line : harbex::splitOn(text, '\n')) out.push_back(fromUtf8(line));
  return out;
}

bool isBlankChar(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

// Runs one command after another until the user quits or input fails. On lost input the recovery
// copy is written once more and kept, and the error is returned. A normal quit removes the copy.
harbex::Status Editor::run() {
  inputError_.reset();
  while (!quit_ && !inputError_) {
    command();
    saveRecovery(false);
  }
  if (inputError_) {
    saveRecovery(true);
    return *inputError_;
  }
  removeRecovery();
  // Recovered text the user gave up on: its copy goes too.
  if (RecoveryStore* store = files_ ? files_->recoveryStore() : nullptr; store && !recoveredFrom_.empty())
    (void)store->discardRecovery(name_, recoveredFrom_);
  return {};
}

harbex::Result<ScreenEvent> Editor::pollEvent() {
  // Keys read while a shell command ran come first, through the pump until
  // its thread has ended and its queue is empty.
  if (evbuf_.empty() && pump_)
    if (auto ev = pump_->next()) return std::move(*ev);
  // appendEvents turns one screen event into entries of evbuf_, and the loop reads on for as long
  // as that has left the buffer empty, so front() below always has something to take.
  while (evbuf_.empty()) {
    auto ev = screen_->pollEvent();
    if (!ev) return ev.error();
    appendEvents(evbuf_, std::move(*ev));
  }
  ScreenEvent e = std::move(evbuf_.front());
  evbuf_.pop_front();
  return e;
}

// Gives the next key of a command, from queue_ first and then from the screen. Both kinds go into
// rec_, from which "." is built, but only keys read from the screen go to record(), so keys
// replayed through the queue are not passed there again.
Code Editor::key() {
  if (inputError_) return scr::kCodeEscape;
  if (!queue_.empty()) {
    Code c = queue_.front();
    queue_.pop_front();
    rec_.push_back(c);
    return c;
  }
  for (;;) {
    // A click may have queued the keys that stand for it.
    if (!queue_.empty()) return key();
    render();
    // Drawing happens once per wait. A resize, or a mouse event that was acted on, leaves this
    // inner loop so that the outer one looks at the queue again and redraws; other mouse events
    // are dropped without a redraw.
    for (bool redraw = false; !redraw;) {
      auto ev = pollEvent();
      if (!ev) {
        // Input is gone: every key from now on is Esc, which ends whatever
        // waits for one, and the command loop stops.
        inputError_ = ev.error();
        return scr::kCodeEscape;
      }
      if (ev->resize) {
        redraw = true;
      } else if (ev->mouse) {
        if (mouseOK_) {
          mouse(*ev->mouse);
          redraw = true;
        }
      } else {
        // A paste is one code; only insert mode and the prompt take its
        // text (typed as commands it could do anything).
        if (ev->key == kPasteCode) pasted_ = std::move(ev->pasted);
        // A real key between two presses ends a series of clicks. Keys taken from the queue return
        // earlier and leave the count alone, so those a click queued for itself do not break a
        // double or triple click.
        click_.count = 0;
        rec_.push_back(ev->key);
        record(ev->key);
        return ev->key;
      }
    }
  }
}

// Lets long-running work notice Ctrl-C without blocking. Screen reads are at least 10 ms apart, so
// it is cheap to call often. Once set, interrupted_ stays set and answers true at once until
// someone clears it, as command() does for a macro.
bool Editor::interruptRequested() {
  if (interrupted_) return true;
  if (!screen_ || inputError_) return false;
  auto now = std::chrono::steady_clock::now();
  if (now < nextPoll_) return false;
  nextPoll_ = now + std::chrono::milliseconds(10);
  // While a shell command's key pump still reads the screen, it alone does.
  if (pump_ && !pump_->idle()) return false;
  for (;;) {
    auto ev = screen_->pollEventFor(std::chrono::milliseconds(0));
    if (!ev) {
      // A hang-up or a kill: the command stops and the editor ends, its
      // recovery copy written.
      inputError_ = ev.error();
      interrupted_ = true;
      return true;
    }
    // Nothing more is waiting. Returning only here means the whole backlog has been looked
    // through, so a Ctrl-C typed behind other keys is found too, while those keys keep their order
    // in evbuf_.
    if (!*ev) return interrupted_;
    std::deque<ScreenEvent> units;
    appendEvents(units, std::move(**ev));
    // Ctrl-C interrupts; other keys typed meanwhile wait for their turn.
    for (ScreenEvent& u : units) {
      if (!u.resize && !u.mouse && u.key == ctrlCode('c'))
        interrupted_ = true;
      else
        evbuf_.push_back(std::move(u));
    }
  }
}

harbex::Status Editor::interruptedError() { return harbex::makeError("Interrupted"); }

// Takes back a half-done command. undoSaved_ tells that this command stored an undo state; without
// that test the undo would hit the change before it. The top redo entry is dropped afterwards so
// that the partial result cannot be brought back with a redo.
void Editor::rollBackInterrupted() {
  if (undoSaved_ && !undo_.empty()) {
    undoChange(1);
    redo_.pop_back();
  }
  clampCursor();
}

// Reads a key during which the mouse is acted on. The flag is cleared again right after, so a
// click that comes while a command waits for its next key, such as the motion after "d", is
// ignored.
Code Editor::keyMouse() {
  mouseOK_ = true;
  Code k = key();
  mouseOK_ = false;
  return k;
}

// A plainer reader than key(): it does not draw, does not add to rec_ and skips the mouse. A
// resize is also skipped unless the caller passes resized; then it gets true there and 0 as the
// key, and has to redraw and call again.
Code Editor::nextKey(bool recorded, bool* resized) {
  if (resized) *resized = false;
  if (inputError_) return scr::kCodeEscape;
  if (!queue_.empty()) {
    Code c = queue_.front();
    queue_.pop_front();
    return c;
  }
  for (;;) {
    auto ev = pollEvent();
    if (!ev) {
      inputError_ = ev.error();
      return scr::kCodeEscape;
    }
    if (ev->resize && resized) {
      *resized = true;
      return 0;
    }
    if (!ev->resize && !ev->mouse) {
      if (recorded) record(ev->key);
      return ev->key;
    }
  }
}

// Takes register names and count digits in either order and leaves k on the first key that is
// neither. A 0 with no count before it is left in k as a command, and a later register name
// replaces an earlier one.
void Editor::readPrefix(Code& k, std::int64_t& count, char32_t& reg) {
  for (;;) {
    if (k == '"') {
      reg = static_cast<char32_t>(key());
      k = key();
    } else if (isDigitKey(k) && (k != '0' || count > 0)) {
      count = std::min(count * 10 + (k - '0'), kMaxCount);
      k = key();
    } else {
      break;
    }
  }
}

void Editor::command() {
  // A running macro is just keys in the queue, so an empty queue means it has ended.
  if (queue_.empty()) macroRunning_ = false;
  if (macroRunning_ && interruptRequested()) {
    // Ctrl-C stops a macro that runs on and on.
    interrupted_ = false;
    macroFailed();
    setMessage("Interrupted", true);
  }
  // Both are per command: rec_ collects the keys of this one for ".", and undoSaved_ tells whether
  // it has stored its undo state yet.
  rec_.clear();
  undoSaved_ = false;
  Code k = keyMouse();
  if (inputError_) return;
  clearMessage();
  std::int64_t count = 0;
  char32_t reg = 0;
  readPrefix(k, count, reg);
  // Index of the command key itself, the last one read so far. The prefix before it is left out
  // because register and count are kept apart. For "\"a3dd" rec_ holds four keys here and from is
  // 3, so dot_ becomes "\"add" and dotCount_ 3, and a repeat can put another count in.
  size_t from = rec_.empty() ? 0 : rec_.size() - 1;
  bool changed = normal(k, count, reg);
  // A replayed command must not rewrite dot_, and one cut short by lost input, finished with
  // made-up Esc keys, is not worth repeating.
  if (changed && !replaying_ && !inputError_) {
    dot_.clear();
    if (reg) {
      dot_.push_back('"');
      dot_.push_back(static_cast<Code>(reg));
    }
    dot_.insert(dot_.end(), rec_.begin() + static_cast<std::ptrdiff_t>(from), rec_.end());
    dotCount_ = count;
  }
  clampCursor();
}

// Carries out one command whose prefix is already read. The result tells command() whether to
// remember it for ".", so yanks, moves, undo and the repeat itself give false. A count of 0 means
// none was typed; n is the same count but at least 1.
bool Editor::normal(Code k, std::int64_t count, char32_t reg) {
  std::int64_t n = std::max<std::int64_t>(count, 1);
  switch (k) {
    case 'd':
    case 'c':
    case 'y':
    case '<':
    case '>':
    case '!': return operate(k, count, reg, 0);
    case '&': ex("s"); return true;
    case '.': repeat(count); return false;
    case ':': {
      // A count becomes a range typed ahead of the user: "3:" queues ".,.+2", the current line and
      // the two after it. It goes to the front of the queue so that it is read before any macro
      // keys still waiting there.
      if (count > 0) {
        std::string range = ".,.+" + std::to_string(count - 1);
        queue_.insert(queue_.begin(), range.begin(), range.end());
      }
      if (auto line = readLineWith(":", "")) ex(*line);
      return false;
    }
    case 'A':
      cur_.col = lineLen(cur_.line);
      insert(n, 'A');
      return true;
    case 'C': return operate('c', count, reg, '$');
    case 'D': return operate('d', count, reg, '$');
    case 'I': {
      const Line& l = lineAt(cur_.line);
      size_t c = 0;
      while (c < l.size() && isBlankChar(l[c])) ++c;
      cur_.col = static_cast<std::int64_t>(c);
      insert(n, 'I');
      return true;
    }
    // The count is the number of lines joined, so none and 1 both mean two lines.
    case 'J': return join(count < 2 ? 2 : n);
    case 'O':
    case 'o': insert(n, static_cast<char32_t>(k)); return true;
    case 'P':
    case 'p': return put(reg, n, k == 'P');
    case 'S': return operate('c', count, reg, 'c');
    case 'X': return operate('d', count, reg, 'h');
    case 'Y': operate('y', count, reg, 'y'); return false;
    case 'Z': {
      Code second = key();
      if (second == 'Q') ex("q!");
      if (second == 'Z') ex("x");
      return false;
    }
    case 'a':
      // Steps over a whole cluster, so that text is not inserted between a character and its
      // combining marks. On an empty line the cursor stays at column 0.
      if (lineLen(cur_.line) > 0) cur_.col = stepClusters(cur_.line, cur_.col, 1, lineLen(cur_.line));
      insert(n, 'a');
      return true;
    case 'i':
    case scr::kCodeInsert: insert(n, 'i'); return true;
    case 'm': {
      Code letter = key();
      if (letter >= 'a' && letter <= 'z') marks_[static_cast<char32_t>(letter)] = markHere();
      return false;
    }
    case 'r': return replaceChars(n);
    case 'R': replaceMode(n); return true;
    case 'q': startOrStopRecording(); return false;
    case '@': playMacro(n); return false;
    case ctrlCode('a'): return addToNumber(n);
    case ctrlCode('x'): return addToNumber(-n);
    case 's':
      // An empty line has no character to change, so "s" just starts inserting there.
      if (lineLen(cur_.line) > 0) return operate('c', count, reg, 'l');
      insert(1, 'i');
      return true;
    case 'u': undoChange(n); return false;
    case 'x':
    case scr::kCodeDelete:
      if (lineLen(cur_.line) == 0) return false;
      return operate('d', count, reg, 'l');
    case '~': return toggleCase(n);
    case 'v':
    case 'V':
    case ctrlCode('v'): return visual(k == 'v' ? U'v' : k == 'V' ? U'V' : U'b', false);
    case 'g': {
      Code next = key();
      if (next == 'v') return visual(0, true);
      // Any other key is the second of a motion beginning with "g".
      queue_.push_front(next);
      // The key pushed back will be read a second time through key(), which adds it to rec_ again,
      // so its first entry is removed.
      if (!rec_.empty()) rec_.pop_back();
      break;
    }
    case scr::kCodePgUp:
    case ctrlCode('b'): scrollPages(-n); return false;
    case scr::kCodePgDn:
    case ctrlCode('f'): scrollPages(n); return false;
    case ctrlCode('^'): ex("e #"); return false;
    case ctrlCode('d'): scrollHalf(count, true); return false;
    case ctrlCode('u'): scrollHalf(count, false); return false;
    case ctrlCode('e'): scrollLines(n); return false;
    case ctrlCode('y'): scrollLines(-n); return false;
    case ctrlCode('g'): fileInfo(); return false;
    case ctrlCode('l'):
      if (screen_) screen_->sync();
      return false;
    case ctrlCode('r'): redoChange(n); return false;
    default: break;
  }
  // A motion that fails, such as a search without a match, also stops a running macro.
  if (isMotion(k)) {
    if (auto m = motion(k, count, 0))
      moveTo(*m);
    else
      macroFailed();
  }
  return false;
}

// Works out the text an operator covers and applies it. A preset stands for the motion key of the
// short forms, so "D" is "d" with "$" and "x" is "d" with "l", and nothing more is read for them.
// From here on start comes first and end is exclusive, except that a linewise range includes end's
// line.
bool Editor::operate(Code op, std::int64_t count, char32_t reg, Code preset) {
  Code mk = preset;
  if (!preset) {
    mk = key();
    std::int64_t second = readCount(mk, [&] { return key(); });
    if (mk == '"') {
      reg = static_cast<char32_t>(key());
      mk = key();
    }
    // Counts before and after the operator multiply: "2d3w" covers six words.
    if (second > 0) count = second * std::max<std::int64_t>(count, 1);
  }
  Pos start, end;
  bool linewise = false;
  if (mk == op) {
    linewise = true;
    start = Pos{cur_.line, 0};
    // A doubled operator takes whole lines and stops at the last one. With five lines and the
    // cursor on line index 3, "9dd" gives min(4, 3 + 9 - 1) = 4.
    end = Pos{std::min(lineCount() - 1, cur_.line + std::max<std::int64_t>(count, 1) - 1), 0};
  } else if (mk == 'i' || mk == 'a') {
    auto r = textObject(mk, key(), count);
    // An empty object ("()" and i( ) is something only to change.
    if (!r || (!r->linewise && r->start == r->end && op != 'c')) return false;
    start = r->start;
    end = r->end;
    linewise = r->linewise;
  } else {
    if (mk == scr::kCodeEscape || !isMotion(mk)) return false;
    auto m = motion(mk, count, op);
    if (!m) return false;
    if (m->jump) prevMark_ = markHere();
    // The motion may go backwards, so the two positions are put in order first.
    start = std::min(cur_, m->pos);
    end = std::max(cur_, m->pos);
    linewise = m->linewise;
    if (!linewise) {
      if (m->inclusive) {
        // Turns an inclusive end into an exclusive one: "de" at the start of "foo bar" lands on
        // column 2 and takes the columns up to 3.
        ++end.col;
      } else if (end.col == 0 && end.line > start.line) {
        end = Pos{end.line - 1, lineLen(end.line - 1)};
        if (start.col <= firstNonBlank(start.line)) {
          linewise = true;
          start.col = 0;
        }
      }
    }
  }
  if (op == '!' || op == '<' || op == '>') {
    // These operators work on whole lines, so a last line of which no character is covered is left
    // out.
    std::int64_t last = end.line;
    if (!linewise && end.line > start.line && end.col == 0) --last;
    if (op == '!') return filterOperator(start.line, last);
    shift(start.line, last, 1, op == '>');
    return true;
  }
  if (op == 'c') {
    changeText(reg, start, end, linewise);
    return true;
  }
  if (op == 'd') {
    cutText(reg, start, end, linewise);
    return true;
  }
  // A yank changes no text, hence false at the end, and "." keeps the change before it. A linewise
  // yank moves only the line of the cursor and keeps its column.
  setReg(reg, textOf(start, end, linewise), linewise, true);
  if (!linewise)
    cur_ = start;
  else
    cur_.line = start.line;
  return false;
}

// The register is filled first, while the text is still in the buffer. After a linewise cut at the
// end of the buffer start.line may no longer exist, so the cursor goes to the new last line.
void Editor::cutText(char32_t reg, Pos start, Pos end, bool linewise) {
  setReg(reg, textOf(start, end, linewise), linewise, false);
  deleteText(start, end, linewise);
  if (linewise) {
    cur_.line = std::min(start.line, lineCount() - 1);
    cur_.col = firstNonBlank(cur_.line);
  } else {
    cur_ = start;
  }
}

// A linewise change leaves one line to type on, holding just the old indent when autoIndent is
// set. The indent is read before the lines are replaced, and its length before it is moved away.
void Editor::changeText(char32_t reg, Pos start, Pos end, bool linewise) {
  setReg(reg, textOf(start, end, linewise), linewise, false);
  if (linewise) {
    Line indent = opt_.autoIndent ? indentOf(start.line) : Line();
    std::int64_t len = static_cast<std::int64_t>(indent.size());
    replaceLines(start.line, end.line + 1, {std::move(indent)});
    cur_ = Pos{start.line, len};
  } else {
    deleteText(start, end, false);
    cur_ = start;
  }
  insert(1, U'c');
}

// With "one two" and "three", the range {0, 4} to {1, 2} gives "two\nth". Linewise text ends every
// line with "\n", the last one too, which is the form splitLines expects when it is put back.
std::string Editor::textOf(Pos start, Pos end, bool linewise) const {
  std::string out;
  std::u32string buf;
  auto add = [&](const Line& l, size_t from, size_t to) {
    buf.clear();
    // The columns are unsigned, so a start past the end must give length 0 here instead of
    // wrapping round to a huge one.
    l.appendTo(buf, from, to > from ? to - from : 0);
    appendUtf8(out, buf);
  };
  if (linewise) {
    text_.forEach(static_cast<size_t>(start.line), static_cast<size_t>(end.line) + 1,
                  [&](const Line& l, LineId) {
                    add(l, 0, l.size());
                    out += '\n';
                    return true;
                  });
    return out;
  }
  size_t sc = static_cast<size_t>(start.col), ec = static_cast<size_t>(end.col);
  if (start.line == end.line) {
    const Line& l = lineAt(start.line);
    add(l, sc, std::min(ec, l.size()));
    return out;
  }
  std::int64_t i = start.line;
  text_.forEach(static_cast<size_t>(start.line), static_cast<size_t>(end.line) + 1,
                [&](const Line& l, LineId) {
                  if (i == start.line) {
                    add(l, sc, l.size());
                    out += '\n';
                  } else if (i == end.line) {
                    add(l, 0, std::min(ec, l.size()));
                  } else {
                    add(l, 0, l.size());
                    out += '\n';
                  }
                  ++i;
                  return true;
                });
  return out;
}

void Editor::deleteText(Pos start, Pos end, bool linewise) {
  if (linewise) {
    replaceLines(start.line, end.line + 1, {});
    return;
  }
  if (start.line == end.line) {
    spliceLine(start.line, static_cast<size_t>(start.col), static_cast<size_t>(end.col), U"");
    return;
  }
  // What is left of the first and last line becomes one line: cutting {0, 4} to {1, 2} from "one
  // two" and "three" leaves "one ree". It is built completely before replaceLines, as first and
  // last refer to lines that call replaces.
  const Line& first = lineAt(start.line);
  const Line& last = lineAt(end.line);
  size_t from = std::min(static_cast<size_t>(end.col), last.size());
  std::u32string rest = last.text(from);
  Line joined = Line::spliced(first, static_cast<size_t>(start.col), first.size(), rest);
  replaceLines(start.line, end.line + 1, {std::move(joined)});
}

// Returns the position just after the inserted text. Putting "x\ny" at column 1 of "ab" gives the
// lines "ax" and "yb" and returns column 1 of the second. A final "\n" makes an empty last piece,
// so the rest of the old line moves to a line of its own.
Pos Editor::insertText(Pos at, std::string_view text) {
  std::vector<std::u32string> pieces;
  for (std::string_view piece : harbex::splitOn(text, '\n')) pieces.push_back(fromUtf8(piece));
  const Line& l = lineAt(at.line);
  size_t col = std::min(static_cast<size_t>(at.col), l.size());
  if (pieces.size() == 1) {
    spliceLine(at.line, col, col, pieces[0]);
    return Pos{at.line, at.col + static_cast<std::int64_t>(pieces[0].size())};
  }
  std::vector<Line> lines;
  lines.reserve(pieces.size());
  std::u32string first = l.text(0, col) + pieces.front();
  std::u32string last = pieces.back();
  // Measured before the tail of the old line is added, since the returned column must not include
  // it.
  std::int64_t lastLen = static_cast<std::int64_t>(last.size());
  l.appendTo(last, col);
  lines.push_back(Line::of(first));
  for (size_t i = 1; i + 1 < pieces.size(); ++i) lines.push_back(Line::of(pieces[i]));
  lines.push_back(Line::of(last));
  std::int64_t k = static_cast<std::int64_t>(pieces.size());
  replaceLines(at.line, at.line + 1, std::move(lines));
  return Pos{at.line + k - 1, lastLen};
}

bool Editor::put(char32_t reg, std::int64_t count, bool before) {
  char32_t name = reg ? reg : U'"';
  auto r = filledReg(name);
  if (!r) return false;
  if (r->block) return putBlock(*r, count, before);
  // Tested before anything is reserved, because a large count could ask for an enormous amount of
  // memory. Block registers have gone to putBlock by now.
  if (static_cast<std::uint64_t>(count) * r->text.size() > kMaxPut) {
    setMessage("E1240: Resulting text too long", true);
    return false;
  }
  if (r->linewise) {
    std::vector<std::u32string> pieces = splitLines(r->text);
    std::vector<Line> lines;
    lines.reserve(pieces.size() * static_cast<size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
      for (const auto& p : pieces) lines.push_back(Line::of(p));
    std::int64_t at = before ? cur_.line : cur_.line + 1;
    replaceLines(at, at, std::move(lines));
    cur_ = Pos{at, firstNonBlank(at)};
    return true;
  }
  std::string text;
  text.reserve(r->text.size() * static_cast<size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) text += r->text;
  Pos at = cur_;
  if (!before && lineLen(cur_.line) > 0) ++at.col;
  Pos after = insertText(at, text);
  // Within one line the cursor ends on the last character put: "xy" put after the "a" of "abc"
  // gives "axybc" with the cursor on column 2. Text with line breaks leaves it on the first one.
  if (text.find('\n') == std::string::npos)
    cur_ = Pos{after.line, std::max<std::int64_t>(after.col - 1, 0)};
  else
    cur_ = at;
  return true;
}

bool Editor::replaceChars(std::int64_t count) {
  Code k = key();
  if (k == scr::kCodeEscape) return false;
  std::optional<char32_t> c;
  bool lineBreak = false;
  if (k == ctrlCode('v')) {
    c = scr::runeOf(key());
    // A line feed given this way still splits the line: a line never holds
    // one.
    lineBreak = c == U'\n';
  } else if (k == scr::kCodeEnter || k == ctrlCode('j')) {
    lineBreak = true;
  } else {
    c = scr::runeOf(k);
  }
  const Line& l = lineAt(cur_.line);
  // All or nothing: with fewer than count characters left on the line, none is replaced.
  if (static_cast<std::int64_t>(l.size()) - cur_.col < count) return false;
  size_t a = static_cast<size_t>(cur_.col), b = a + static_cast<size_t>(count);
  // However large the count, its characters give way to a single line break: "3r<CR>" at column 2
  // of "abcdef" leaves "ab" and "f".
  if (lineBreak) {
    std::vector<Line> two{Line::of(l.text(0, a)), Line::of(l.text(b))};
    replaceLines(cur_.line, cur_.line + 1, std::move(two));
    cur_ = Pos{cur_.line + 1, 0};
    return true;
  }
  if (!c) return false;
  spliceLine(cur_.line, a, b, std::u32string(static_cast<size_t>(count), *c));
  cur_.col += count - 1;
  return true;
}

bool Editor::join(std::int64_t count) {
  // On the last line there is nothing to join. Elsewhere a count that reaches too far is cut at
  // the last line.
  if (cur_.line >= lineCount() - 1) return false;
  std::int64_t last = std::min(lineCount() - 1, cur_.line + count - 1);
  std::u32string text = lineAt(cur_.line).text();
  std::int64_t col = 0;
  for (std::int64_t i = cur_.line + 1; i <= last; ++i) {
    std::u32string next = lineAt(i).text();
    size_t b = 0;
    while (b < next.size() && isBlankChar(next[b])) ++b;
    next.erase(0, b);
    // The cursor ends where the last line was attached, before any space added. Joining "end." and
    // "  Next" gives "end.  Next" with the cursor on column 4: leading blanks go, and two spaces
    // follow a full stop. A blank line adds nothing, not even a space.
    col = static_cast<std::int64_t>(text.size());
    if (next.empty()) continue;
    if (next[0] != U')' && !text.empty()) {
      char32_t end = text.back();
      if (end == U'.' || end == U'!' || end == U'?')
        text += U"  ";
      else if (!isBlankChar(end))
        text += U' ';
    }
    text += next;
  }
  replaceLines(cur_.line, last + 1, {Line::of(text)});
  cur_.col = col;
  return true;
}

bool Editor::toggleCase(std::int64_t count) {
  const Line& l = lineAt(cur_.line);
  if (l.empty()) return false;
  std::u32string text = l.text();
  size_t end = std::min(text.size(), static_cast<size_t>(cur_.col + count));
  for (size_t i = static_cast<size_t>(cur_.col); i < end; ++i) {
    auto c = static_cast<utf8proc_int32_t>(text[i]);
    // Only uppercase letters are lowered; everything else goes through toupper, which leaves
    // characters without an uppercase form as they are.
    bool upper = utf8proc_category(c) == UTF8PROC_CATEGORY_LU;
    text[i] = static_cast<char32_t>(upper ? utf8proc_tolower(c) : utf8proc_toupper(c));
  }
  setLine(cur_.line, Line::of(text));
  cur_.col = std::min(cur_.col + count, lastCol(cur_.line));
  return true;
}

// Measures each indent in screen columns and builds it anew. With tabStop 8 and shiftWidth 4, a
// tab and two spaces are 10 wide; one step right makes 14, written as a tab and six spaces, or as
// 14 spaces with expandTab. Empty lines stay empty.
void Editor::shift(std::int64_t first, std::int64_t last, std::int64_t steps, bool right) {
  std::vector<Line> lines;
  std::int64_t ts = opt_.tabStop, sw = opt_.shiftWidth;
  text_.forEach(static_cast<size_t>(first), static_cast<size_t>(last) + 1,
                [&](const Line& l, LineId) {
                  if (l.empty()) {
                    lines.push_back(l);
                    return true;
                  }
                  std::int64_t width = 0;
                  size_t b = 0;
                  for (; b < l.size() && isBlankChar(l[b]); ++b)
                    width = l[b] == U'\t' ? (width / ts + 1) * ts : width + 1;
                  std::int64_t w = right ? width + steps * sw : std::max<std::int64_t>(width - steps * sw, 0);
                  // A line of blanks alone loses all of them when shifted left, whatever its
                  // width.
                  if (b == l.size() && !right) w = 0;
                  std::u32string indent;
                  if (!opt_.expandTab) indent.append(static_cast<size_t>(w / ts), U'\t');
                  indent.append(static_cast<size_t>(opt_.expandTab ? w : w % ts), U' ');
                  lines.push_back(Line::spliced(l, 0, b, indent));
                  return true;
                });
  replaceLines(first, last + 1, std::move(lines));
  cur_ = Pos{first, firstNonBlank(first)};
}

// Puts the remembered keys at the front of the queue and runs them as one nested command.
// replaying_ keeps that command from overwriting dot_ and a repeat from starting another.
void Editor::repeat(std::int64_t count) {
  if (dot_.empty() || replaying_) return;
  std::int64_t n = count > 0 ? count : dotCount_;
  std::vector<Code> keys;
  size_t rest = 0;
  // The count goes between the register and the command: after "\"a3dd", "5." queues "\"a5dd".
  if (dot_.size() >= 2 && dot_[0] == '"') {
    keys.assign(dot_.begin(), dot_.begin() + 2);
    rest = 2;
  }
  if (n > 0)
    for (char d : std::to_string(n)) keys.push_back(d);
  keys.insert(keys.end(), dot_.begin() + static_cast<std::ptrdiff_t>(rest), dot_.end());
  // The old queue length tells afterwards how many replayed keys went unread, say because the
  // command failed early. Left in place they would run as commands of their own.
  size_t before = queue_.size();
  queue_.insert(queue_.begin(), keys.begin(), keys.end());
  replaying_ = true;
  // The nested command() clears rec_, which still belongs to the command that called this.
  std::vector<Code> savedRec = rec_;
  command();
  // Whatever of the replayed keys the command did not read is dropped.
  size_t left = queue_.size() > before ? queue_.size() - before : 0;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(std::min(left, keys.size())));
  rec_ = std::move(savedRec);
  replaying_ = false;
}

bool Editor::filterOperator(std::int64_t first, std::int64_t last) {
  std::string range = last > first ? ".,.+" + std::to_string(last - first) : ".";
  cur_ = Pos{first, firstNonBlank(first)};
  auto line = readLineWith(":", range + "!");
  if (!line) return false;
  ex(*line);
  return true;
}

}  // namespace brask
