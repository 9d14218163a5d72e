// The ex command line: addresses and ranges, the command word with its
// abbreviations, and the commands that quit, write, edit and set options.
#include <algorithm>
#include <charconv>

#include "Brask/excall.h"
#include "Brask/exsyntax.h"
#include "Brask/fileformat.h"
#include "Brask/pattern.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

using harbex::makeError;
using harbex::Status;

// Compares ASCII ranges only, so no locale matters and a byte of a multi-byte UTF-8 character ends
// a command word instead of joining it.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

harbex::Error invalidRange() { return makeError("E16: Invalid range"); }

}  // namespace

// Output is gathered in out and shown only when the whole line succeeds; on an error the message
// replaces whatever earlier commands had printed. The interrupt flag is tested before the status,
// because an interrupted line is rolled back whether it returned an error or not.
void Editor::ex(std::string_view text) {
  std::vector<std::string> out;
  interrupted_ = false;
  Status s = exLine(text, out, false);
  if (interrupted_) {
    // The buffer goes back to what it was before the command.
    interrupted_ = false;
    rollBackInterrupted();
    setMessage("Interrupted", true);
    return;
  }
  if (!s) {
    setMessage(s.error().message, true);
    return;
  }
  show(out);
}

// Runs a line as ex does, but hands errors and interrupts back to the caller instead of showing
// them. The output lines become one message, joined by blanks.
Status Editor::exCommand(std::string_view text) {
  std::vector<std::string> out;
  interrupted_ = false;
  Status s = exLine(text, out, false);
  if (interrupted_) {
    interrupted_ = false;
    rollBackInterrupted();
    return interruptedError();
  }
  if (!s) return s;
  std::string joined;
  for (const auto& l : out) joined += (joined.empty() ? "" : " ") + l;
  if (!joined.empty()) setMessage(joined);
  return {};
}

// Takes one address off the front of text and returns it as a 1-based line number. If no address
// starts there, it returns an empty optional and leaves text as it was. base is the line meant by
// "." and by a leading sign. The result may lie past the last line; parseRange checks that.
harbex::Result<std::optional<std::int64_t>> Editor::parseAddressFrom(std::string_view& text,
                                                                     std::int64_t base) {
  std::optional<std::int64_t> addr;
  std::int64_t n = lineCount();
  if (text.empty()) return addr;
  char c = text.front();
  if (c == '$') {
    addr = n;
    text.remove_prefix(1);
  } else if (c == '.') {
    addr = base;
    text.remove_prefix(1);
  } else if (c == '+' || c == '-') {
    // The sign is not consumed here: the offset loop below reads it, so "+3" with base 5 gives 8.
    addr = base;
  } else if (c == '\'') {
    if (text.size() < 2) return makeError("E20: Mark not set");
    char m = text[1];
    Mark mark;
    if (m == '\'' || m == '`') {
      // Two quotes, or a quote and a backquote, name the place held before the last jump.
      mark = prevMark_;
    } else if (m >= 'a' && m <= 'z') {
      auto it = marks_.find(static_cast<char32_t>(m));
      if (it != marks_.end()) mark = it->second;
    }
    auto p = markPos(mark);
    if (!p) return makeError("E20: Mark not set");
    // Positions count lines from 0, addresses from 1.
    addr = p->line + 1;
    text.remove_prefix(2);
  } else if (c == '/' || c == '?') {
    text.remove_prefix(1);
    std::string pat = splitDelim(text, std::string_view(&c, 1));
    // A pattern given here becomes the last search even if it then fails to compile or is not
    // found. An empty one, as in "//", reuses the last search.
    if (!pat.empty()) lastSearch_ = pat;
    if (lastSearch_.empty()) return makeError("E35: No previous regular expression");
    auto p = compilePattern(lastSearch_, opt_.ignoreCase);
    if (!p) return p.error();
    // The base is turned into a 0-based line inside the buffer. Searching forward from the line's
    // end, or back from its column 0, passes over other matches in the base line itself.
    std::int64_t from = std::clamp<std::int64_t>(base, 1, n) - 1;
    auto found = c == '/' ? p->searchFwd(text_, from, lineLen(from), &stop_) : p->searchBack(text_, from, 0, &stop_);
    // Must come before the test of found, or a search cut short could be reported as a pattern
    // that does not exist.
    if (interrupted_) return interruptedError().error();
    if (!found) return makeError("E486: Pattern not found: " + lastSearch_);
    addr = found->line + 1;
  } else if (isDigit(c)) {
    size_t len = 0;
    while (len < text.size() && isDigit(text[len])) ++len;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + len, v);
    // A number too large for 64 bits ends as an invalid range.
    if (ec != std::errc()) return invalidRange();
    addr = v;
    text.remove_prefix(len);
  } else {
    return addr;
  }
  // Offsets add up from left to right, and a sign without digits counts as 1: "5++-" is 5+1+1-1 =
  // 6, and "$-2" in ten lines is 8. Each branch that gets here has set addr.
  while (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    bool plus = text.front() == '+';
    text.remove_prefix(1);
    size_t len = 0;
    while (len < text.size() && isDigit(text[len])) ++len;
    std::int64_t v = 1;
    if (len > 0) {
      auto [end, ec] = std::from_chars(text.data(), text.data() + len, v);
      if (ec != std::errc()) return invalidRange();
    }
    text.remove_prefix(len);
    // The builtins store the result and return true when it does not fit, which avoids signed
    // overflow, undefined in C++.
    if (plus ? __builtin_add_overflow(*addr, v, &*addr) : __builtin_sub_overflow(*addr, v, &*addr))
      return invalidRange();
    // Tested after each offset, so "1-3+5" is refused at -2 although the sum would be 3.
    if (*addr < 0) return invalidRange();
  }
  return addr;
}

// Reads the addresses before a command and leaves text at what follows them. count tells how many
// were given, up to 2: none means the cursor line with count 0, which lets commands choose their
// own default. With more than two, the last two count: "1,5,7" is 5 to 7.
harbex::Result<Editor::Range> Editor::parseRange(std::string_view& text) {
  Range r;
  std::int64_t n = lineCount();
  if (!text.empty() && text.front() == '%') {
    text.remove_prefix(1);
    return Range{1, n, 2};
  }
  std::int64_t base = cur_.line + 1;
  std::vector<std::int64_t> addrs;
  for (;;) {
    text = trimLeft(text);
    auto a = parseAddressFrom(text, base);
    if (!a) return a.error();
    std::optional<std::int64_t> addr = *a;
    // A missing address before a separator stands for the base line, so ",5" runs from the cursor
    // line to 5.
    if (!addr && !text.empty() && (text.front() == ',' || text.front() == ';')) addr = base;
    if (!addr) break;
    addrs.push_back(*addr);
    text = trimLeft(text);
    if (!text.empty() && text.front() == ',') {
      text.remove_prefix(1);
    } else if (!text.empty() && text.front() == ';') {
      // After ";" the next address is measured from this one: "5;+2" is 5 to 7, while "5,+2"
      // counts from the cursor line. The clamp touches the base only; the address itself stays as
      // written.
      base = std::clamp<std::int64_t>(*addr, 1, n);
      text.remove_prefix(1);
    } else {
      break;
    }
  }
  if (addrs.empty()) {
    r = Range{cur_.line + 1, cur_.line + 1, 0};
  } else if (addrs.size() == 1) {
    r = Range{addrs[0], addrs[0], 1};
  } else {
    r = Range{addrs[addrs.size() - 2], addrs.back(), 2};
  }
  if (r.first > r.last) std::swap(r.first, r.last);
  if (r.last > n || r.first < 0) return invalidRange();
  return r;
}

Status Editor::exLine(std::string_view text, std::vector<std::string>& out, bool inGlobal) {
  // The commands of a line one after another (a loop, not a recursion: a
  // line may hold any number of bars).
  for (;;) {
    std::optional<std::string_view> rest;
    // Every pass starts with an empty rest, and exSingle fills it only when another command
    // follows. An error stops the line, but what the earlier commands did stays done.
    Status s = exSingle(text, out, inGlobal, rest);
    if (!s || !rest) return s;
    text = *rest;
  }
}

// Runs the first command of text: range, command word, cut at the bar, "!" and argument, then the
// call. rest is set to the text after the bar, a view into the caller's characters, so these must
// outlive the loop in exLine.
Status Editor::exSingle(std::string_view text, std::vector<std::string>& out, bool inGlobal,
                        std::optional<std::string_view>& rest) {
  std::string_view given = text;
  while (!text.empty() && (isBlank(text.front()) || text.front() == ':')) text.remove_prefix(1);
  // A quote makes all that follows a comment, bars included, since rest stays empty.
  if (text.empty() || text.front() == '"') return {};
  auto r = parseRange(text);
  if (!r) return r.error();
  Range range = *r;
  text = trimLeft(text);
  // "|" after a bare address: go there, then run the rest.
  if (!text.empty() && text.front() == '|') {
    rest = text.substr(1);
    if (range.count > 0) {
      prevMark_ = markHere();
      cur_.line = std::max<std::int64_t>(std::min(range.last, lineCount()), 1) - 1;
      cur_.col = firstNonBlank(cur_.line);
    }
    return {};
  }
  if (text.empty()) {
    if (range.count > 0) {
      prevMark_ = markHere();
      cur_.line = std::max<std::int64_t>(std::min(range.last, lineCount()), 1) - 1;
      cur_.col = firstNonBlank(cur_.line);
    }
    return {};
  }
  auto notCommand = [&](std::string_view shown) {
    return makeError("E492: Not an editor command: " + std::string(shown));
  };
  std::string word;
  std::string arg;
  const ExCommand* cmd = nullptr;
  // These names are not letters, so the word scan below could not find them. A null function means
  // that shellCall has to take the command.
  static const ExCommand oneChar[] = {
      {"&", "&", &Editor::exSubstitute}, {"~", "~", &Editor::exSubstitute},
      {"<", "<", &Editor::exShift},      {">", ">", &Editor::exShift},
      {"=", "=", &Editor::exNumberOf},   {"!", "!", nullptr},
      {"#", "#", &Editor::exPrint},
  };
  for (const ExCommand& c : oneChar)
    if (text.front() == c.name[0]) cmd = &c;
  if (cmd) {
    text.remove_prefix(1);
  } else {
    size_t len = 0;
    while (len < text.size() && isLetter(text[len])) ++len;
    if (len == 0) return notCommand(given);
    word = std::string(text.substr(0, len));
    for (const ExCommand& c : exCommands()) {
      std::string_view name = c.name;
      // The word must be a prefix of the full name and no shorter than its shortest form; case
      // counts, so "n" is next and "N" is Next. For example "s" cannot be set, which needs "se",
      // and falls to substitute.
      if (word.size() >= std::string_view(c.shortest).size() && word.size() <= name.size() &&
          name.substr(0, word.size()) == word) {
        cmd = &c;
        break;
      }
    }
    text.remove_prefix(len);
    // "ka" is read as one word of letters, so the table has no match for it. It is split here into
    // the command k and the mark name "a".
    if (!cmd && word.size() == 2 && word[0] == 'k') {
      for (const ExCommand& c : exCommands())
        if (std::string_view(c.name) == "k") cmd = &c;
      arg = word.substr(1);
    }
    if (!cmd) return notCommand(trim(given));
  }
  std::string_view name = cmd->name;
  // "|" ends the command and another follows, except for the commands that
  // take the rest of the line as theirs: a shell command, ":r !", ":w !"
  // and the global commands (which run it on every line).
  std::optional<std::string_view> next;
  {
    std::string_view t = trimLeft(text);
    // For write, a "!" right after the word means force, and only one after a blank starts a shell
    // command: "w! | q" is two commands, while "w !sort | uniq" is kept whole. For read both forms
    // are a shell command.
    bool keepsBar = name == "!" || name == "global" || name == "vglobal" ||
                    (name == "read" && !t.empty() && t.front() == '!') ||
                    (name == "write" && !text.empty() && text.front() != '!' && !t.empty() && t.front() == '!');
    if (!keepsBar)
      if (size_t bar = commandBar(text); bar != std::string_view::npos) {
        next = text.substr(bar + 1);
        text = text.substr(0, bar);
      }
  }
  ExCall call;
  call.line = given;
  call.name = std::string(name);
  // A pointer to the local range, so the command sees the limits applied below. Neither it nor out
  // may be kept after the call returns.
  call.range = &range;
  call.inGlobal = inGlobal;
  call.out = &out;
  // The global commands keep their "!" at the start of the argument, with force left false.
  if (!text.empty() && text.front() == '!' && name != "!" && name != "global" && name != "vglobal") {
    call.force = true;
    text.remove_prefix(1);
  }
  // Not empty already only for the "ka" form, whose mark name must stay.
  if (arg.empty()) arg = std::string(trimLeft(text));
  call.arg = std::move(arg);
  if (name != "read" && name != "=") {
    range.first = std::max<std::int64_t>(range.first, 1);
    range.last = std::max<std::int64_t>(range.last, 1);
  }
  Status ran;
  if (auto shell = shellCall(name, {range.first, range.last, range.count}, call.force, call.arg))
    ran = *shell;
  else if (!cmd->run)
    ran = makeError("E319: Sorry, the command is not available in this version");
  else
    ran = (this->*(cmd->run))(call);
  // The next command is handed on only after success.
  if (ran) rest = next;
  return ran;
}

// The commands.

Status Editor::exQuit(ExCall& c) {
  // These checks come first, so a refused quit changes nothing.
  if (modified() && !c.force) return makeError("E37: No write since last change (add ! to override)");
  if (!c.force)
    if (Status more = moreFilesToEdit(); !more) return more;
  if (modified() && !recoveredFrom_.empty() && !abandonAsked_) {
    // Recovered text that was never written is given up only when asked
    // twice.
    abandonAsked_ = true;
    return makeError("E37: The recovered text is not written: :q! again gives it up, :w keeps it");
  }
  quit_ = true;
  return {};
}

Status Editor::exWrite(ExCall& c) {
  // ":w !cmd" never gets here: the shell commands take it first.
  return write(*c.range, c.arg, c.force);
}

// Quits after a write that left nothing unwritten (a partial write of a
// changed buffer keeps the editor open).
Status Editor::quitAfterWrite(ExCall& c) {
  // write records a save only when the whole buffer went to its own name, so after writing some
  // lines, or another file, a changed buffer can still be modified here.
  if (modified() && !c.force) return makeError("E37: No write since last change (add ! to override)");
  if (!c.force)
    if (Status more = moreFilesToEdit(); !more) return more;
  quit_ = true;
  return {};
}

// A failed write returns at once and the editor stays open. The same "!" overrides both the checks
// of the write and those of the quit.
Status Editor::exWriteQuit(ExCall& c) {
  if (Status s = write(*c.range, c.arg, c.force); !s) return s;
  return quitAfterWrite(c);
}

// Unlike exWriteQuit, this leaves the file alone when the buffer is unchanged and no name was
// given.
Status Editor::exXit(ExCall& c) {
  if (modified() || !c.arg.empty()) {
    if (Status s = write(*c.range, c.arg, c.force); !s) return s;
    return quitAfterWrite(c);
  }
  if (!c.force)
    if (Status more = moreFilesToEdit(); !more) return more;
  quit_ = true;
  return {};
}

Status Editor::exEdit(ExCall& c) { return edit(c.arg, c.force); }

// A name given here only changes what the buffer is called; no file is written or renamed.
Status Editor::exFile(ExCall& c) {
  if (!c.arg.empty()) name_ = c.arg;
  fileInfo();
  return {};
}

Status Editor::exSet(ExCall& c) { return setCommand(c.arg, *c.out); }

Status Editor::exUndo(ExCall&) {
  undoChange(1);
  return {};
}

Status Editor::exRedo(ExCall&) {
  redoChange(1);
  return {};
}

Status Editor::exMark(ExCall& c) {
  if (c.arg.size() != 1 || c.arg[0] < 'a' || c.arg[0] > 'z')
    return makeError("E191: Argument must be a letter or forward/backward quote");
  // In range without a test: exSingle raised last to at least 1, and parseRange refused anything
  // past the last line.
  auto line = static_cast<size_t>(c.range->last - 1);
  // The mark holds the line's id and not its number; markPos finds the position when the mark is
  // used.
  marks_[static_cast<char32_t>(c.arg[0])] = Mark{text_.id(line), 0};
  return {};
}

Status Editor::exNothing(ExCall&) { return {}; }

Status Editor::exNumberOf(ExCall& c) {
  // Without an address this is the number of lines; otherwise the end of the range, so "3,7="
  // prints 7.
  c.out->push_back(std::to_string(c.range->count == 0 ? lineCount() : c.range->last));
  return {};
}

Status Editor::setCommand(std::string_view arg, std::vector<std::string>& out) {
  SetOutcome outcome;
  Status s = setOptions(opt_, arg, outcome);
  // Another line-end format writes other bytes: the buffer counts as
  // changed.
  if (outcome.formatChanged) newGeneration();
  for (auto& l : outcome.shown) out.push_back(std::move(l));
  return s;
}

// Writes the range to the named file or, without a name, to the buffer's own. All refusals come
// before the file is touched, and the buffer's saved state changes only after the write has
// succeeded.
Status Editor::write(const Range& r, std::string_view arg, bool force) {
  arg = trim(arg);
  // ">> log" appends to log, and ">>" alone appends to the buffer's own file.
  bool append = arg.substr(0, 2) == ">>";
  if (append) arg = trim(arg.substr(2));
  std::string target = arg.empty() ? name_ : std::string(arg);
  if (target.empty()) return makeError("E32: No file name");
  std::int64_t n = lineCount();
  // Without an address the range holds just the cursor line, so count must be looked at to know
  // that the whole buffer is meant.
  bool whole = r.count == 0 || (r.first == 1 && r.last == n);
  bool own = !name_.empty() && target == name_;
  if (opt_.readOnly && !force && own) return makeError("E45: 'readonly' option is set (add ! to override)");
  if (append) return appendTo(target, whole ? 0 : r.first - 1, whole ? n : r.last);
  if (!force && own && !whole) return makeError("E140: Use ! to write partial buffer");
  // A stat that succeeds means the file exists, and another file is not overwritten without "!".
  if (!force && !own && files_->stat(target)) return makeError("E13: File exists (add ! to override)");
  // Compares the file's stamp with the one remembered, to catch a change made from outside. If the
  // file is gone, stat fails and the write goes on.
  if (!force && own && diskInfo_) {
    auto now = files_->stat(target);
    if (now && !(*now == *diskInfo_))
      return makeError("WARNING: The file has been changed since reading it (add ! to override)");
  }
  // Turns 1-based, inclusive lines into a half-open range: 3 to 5 becomes [2, 5), which is three
  // lines.
  size_t from = whole ? 0 : static_cast<size_t>(r.first - 1);
  size_t to = whole ? static_cast<size_t>(n) : static_cast<size_t>(r.last);
  bool dos = opt_.fileFormat == "dos";
  // One copy serves both the write and diskText_, so what is remembered as being on disk is what
  // was written.
  LineTree lines = text_;
  std::int64_t bytes = 0;
  auto reported = files_->writeFile(target, [&](harbex::Writer& w) -> Status {
    auto written = writeLines(w, lines, from, to, dos);
    if (!written) return written.error();
    bytes = *written;
    return {};
  });
  if (!reported) {
    const harbex::Error& e = reported.error();
    if (e.is(harbex::ErrKind::Permission) || e.is(harbex::ErrKind::NotExist))
      return makeError("E212: Can't open file for writing: " + target + ": " + e.message);
    return makeError("E514: " + quoted(target) + " not written: " + e.message);
  }
  // Done before the next test, so a first whole write of an unnamed buffer counts as saving it.
  if (name_.empty()) name_ = target;
  if (whole && target == name_) {
    // From here the buffer counts as unmodified, and the new stamp keeps the next write from
    // taking this one for an outside change.
    savedGen_ = gen_;
    statFile();
    recoveryWritten();
    diskText_ = lines;
    diskDos_ = dos;
  }
  setMessage(quoted(*reported) + (dos ? " [dos]" : "") + " " + std::to_string(to - from) + "L, " +
                 std::to_string(bytes) + "B written",
             false, true);
  return {};
}

// ":w >> file": the lines [from, to) added at the end of the file; the
// buffer stays as modified as it was.
Status Editor::appendTo(const std::string& target, std::int64_t from, std::int64_t to) {
  bool dos = opt_.fileFormat == "dos";
  LineTree lines = text_;
  std::int64_t bytes = 0;
  auto reported = files_->appendFile(target, [&](harbex::Writer& w) -> Status {
    auto written = writeLines(w, lines, static_cast<size_t>(from), static_cast<size_t>(to), dos);
    if (!written) return written.error();
    bytes = *written;
    return {};
  });
  if (!reported)
    return makeError("E212: Can't open file for writing: " + target + ": " + reported.error().message);
  // Appending to the buffer's own file changes its stamp; without a fresh one the next ":w" would
  // warn that the file has changed.
  if (target == name_) statFile();
  setMessage(quoted(*reported) + (dos ? " [dos]" : "") + " " + std::to_string(to - from) + "L, " +
                 std::to_string(bytes) + "B appended",
             false, true);
  return {};
}

// Opens another file, or reads the current one again when no name, or its own name, is given. "#"
// stands for the alternate file.
Status Editor::edit(std::string name, bool force) {
  if (name == "#") {
    if (altName_.empty()) return makeError("E23: No alternate file");
    name = altName_;
  }
  if (modified() && !force) return makeError("E37: No write since last change (add ! to override)");
  if (name.empty()) name = name_;
  if (name.empty()) return makeError("E32: No file name");
  // Copied now, because switching files can replace name_.
  std::string previous = name_;
  Status s = name != previous ? switchTo(name, force) : load(name, true);
  if (!s) return s;
  // Set only after success, so a failed edit keeps the old alternate. Going from a to b leaves a
  // here, and ":e #" then returns to a and leaves b.
  if (name != previous && !previous.empty()) altName_ = previous;
  return {};
}

// Each entry holds the full name, the shortest form accepted and the function. exSingle takes the
// first match, so a new entry's short forms must not be ones an earlier entry accepts. Names that
// share a function can be told apart by the call's name, which is the full one however it was
// typed.
const std::vector<Editor::ExCommand>& Editor::exCommands() {
  static const std::vector<ExCommand> table = {
      {"args", "ar", &Editor::exArgs},
      {"buffer", "b", &Editor::exBuffer},
      {"buffers", "buffers", &Editor::exBuffers},
      {"files", "files", &Editor::exBuffers},
      {"ls", "ls", &Editor::exBuffers},
      {"next", "n", &Editor::exNext},
      {"Next", "N", &Editor::exPrevious},
      {"previous", "prev", &Editor::exPrevious},
      {"wall", "wa", &Editor::exWriteAll},
      {"qall", "qa", &Editor::exQuitAll},
      {"quitall", "quita", &Editor::exQuitAll},
      {"wqall", "wqa", &Editor::exQuitAll},
      {"xall", "xa", &Editor::exQuitAll},
      {"copy", "co", &Editor::exCopy},
      {"check", "check", &Editor::exCheck},
      {"cnext", "cn", &Editor::exCnext},
      {"cprevious", "cp", &Editor::exCprevious},
      {"delete", "d", &Editor::exDelete},
      {"edit", "e", &Editor::exEdit},
      {"file", "f", &Editor::exFile},
      {"global", "g", &Editor::exGlobal},
      {"join", "j", &Editor::exJoin},
      {"mark", "ma", &Editor::exMark},
      {"k", "k", &Editor::exMark},
      {"move", "m", &Editor::exMove},
      {"nohlsearch", "noh", &Editor::exNoHighlight},
      {"number", "nu", &Editor::exPrint},
      {"print", "p", &Editor::exPrint},
      {"quit", "q", &Editor::exQuit},
      {"read", "r", &Editor::exRead},
      {"redo", "red", &Editor::exRedo},
      {"set", "se", &Editor::exSet},
      {"shell", "sh", nullptr},
      {"substitute", "s", &Editor::exSubstitute},
      {"t", "t", &Editor::exCopy},
      {"undo", "u", &Editor::exUndo},
      {"vglobal", "v", &Editor::exGlobal},
      {"write", "w", &Editor::exWrite},
      {"wq", "wq", &Editor::exWriteQuit},
      {"xit", "x", &Editor::exXit},
      {"exit", "exi", &Editor::exXit},
      {"yank", "y", &Editor::exYank},
      {"list", "l", &Editor::exPrint},
  };
  return table;
}

}  // namespace brask
