#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "Qorsh/batchrun.h"
#include "Qorsh/display.h"
#include "Qorsh/expand.h"
#include "Qorsh/parse.h"
#include "Qorsh/prompttext.h"
#include "Qorsh/readline.h"
#include "Qorsh/run.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

struct LabelIndex {
  std::unordered_map<std::string, std::vector<size_t>> lines;
};

namespace {

bool isLabelEnd(char c) {
  return c == ' ' || c == '\t' || c == ':' || c == '+' || c == '&' || c == '|' || c == '<' ||
         c == '>';
}

std::string_view skipLineStart(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (isBlank(line[i]) || line[i] == '@')) ++i;
  return line.substr(i);
}

// The label of a label line (":name", "::comment"), or none for other lines.
std::optional<std::string_view> labelOf(std::string_view line) {
  line = skipLineStart(line);
  if (line.empty() || line[0] != ':') return std::nullopt;
  size_t i = 1;
  while (i < line.size() && isLabelEnd(line[i])) ++i;
  size_t j = i;
  while (j < line.size() && !isLabelEnd(line[j])) ++j;
  return line.substr(i, j - i);
}

std::shared_ptr<const LabelIndex> indexLabels(const std::vector<std::string>& lines) {
  auto index = std::make_shared<LabelIndex>();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto label = labelOf(lines[i])) index->lines[foldKey(*label)].push_back(i);
  }
  return index;
}

// A loaded batch file: its lines and where its labels are.
struct BatchText {
  std::shared_ptr<const std::vector<std::string>> lines;
  std::shared_ptr<const LabelIndex> labels;
};

harbex::Result<BatchText> loadBatch(Shell& sh, std::string_view name) {
  auto path = sh.hostPath(name);
  if (!path) return path.error();
  auto& files = *sh.host.files;
  auto info = files.stat(*path);
  if (!info) return info.error();
  if (info->isDir) return harbex::makeError("is a directory");
  auto file = files.openFile(*path, harbex::kOpenRead, 0);
  if (!file) return file.error();
  try {
    auto text = readLines(**file);
    (void)(*file)->close();
    if (!text) return text.error();
    auto lines = std::make_shared<const std::vector<std::string>>(batchLines(*text));
    return BatchText{lines, indexLabels(*lines)};
  } catch (const std::bad_alloc&) {
    return harbex::makeError(std::string(kNotEnoughMemory));
  }
}

// The message for a batch file that could not be loaded.
std::string_view loadFailure(const harbex::Error& e) {
  if (e.message == kLineTooLong) return kLineTooLong;
  if (e.message == kNotEnoughMemory) return kNotEnoughMemory;
  return "The system cannot find the path specified.";
}

// Runs the lines of a context with runBatch; a line that runs out of
// memory fails alone, and the batch file goes on after it.
void runBatchLines(Shell& sh, const std::shared_ptr<BatchFile>& batch) {
  for (;;) {
    try {
      runBatch(sh, batch);
      return;
    } catch (const std::bad_alloc&) {
      sh.notEnoughMemory();
    }
  }
}

void stopChain(Shell& sh) {
  for (auto b = sh.batch; b; b = b->parent) b->done = true;
}

// Whether less stack is left below this frame than one more level of batch
// nesting may need; never when the host cannot say.
bool stackLow(const Shell& sh) {
  if (!sh.host.stack) return false;
  std::optional<harbex::StackRoom> room = sh.host.stack();
  if (!room) return false;
  size_t need = std::min<size_t>(1 << 20, room->size / 4);
  return room->left < need;
}

// Counts one more level of batch nesting for the life of the object, or
// refuses (with the message) when the limit is reached.
class CallLevel {
 public:
  explicit CallLevel(Shell& sh) : sh_(sh) {
    if (nestingRefused(sh)) return;
    ++sh.callDepth;
    entered_ = true;
  }
  ~CallLevel() {
    if (entered_) --sh_.callDepth;
  }
  CallLevel(const CallLevel&) = delete;
  CallLevel& operator=(const CallLevel&) = delete;
  bool entered() const { return entered_; }

 private:
  Shell& sh_;
  bool entered_ = false;
};

// Ends the SETLOCAL frames a finished context still holds.
void endFrames(Shell& sh, BatchFile& batch) {
  while (batch.locals > 0) {
    int before = batch.locals;
    endlocal(sh);
    if (batch.locals == before) break;
  }
}

std::shared_ptr<BatchFile> newContext(const Shell& sh, std::string_view name,
                                      const BatchText& text, std::vector<std::string> args,
                                      std::optional<std::string> argText,
                                      std::shared_ptr<BatchFile> parent) {
  auto b = std::make_shared<BatchFile>();
  b->name = std::string(name);
  b->path = sh.fullPath(name);
  b->lines = text.lines;
  b->labels = text.labels;
  b->args.reserve(args.size() + 1);
  b->args.push_back(std::string(name));
  for (auto& a : args) b->args.push_back(std::move(a));
  // Fixed now, so that SHIFT never changes %*.
  b->argText = argText ? std::move(*argText) : b->allArgs();
  b->parent = std::move(parent);
  return b;
}

// Runs a context to its end; when a batch file started without CALL took
// its place, runs that one in the same place, and so on. The SETLOCAL
// frames of a replaced context pass to its successor and end with the last
// one. The current context is the caller's again afterwards.
void runContext(Shell& sh, std::shared_ptr<BatchFile> batch) {
  auto caller = batch->parent;
  for (;;) {
    sh.batch = batch;
    runBatchLines(sh, batch);
    if (!batch->successor || sh.exitState.exited || sh.cancelled) break;
    BatchSuccessor next = std::move(*batch->successor);
    batch->successor.reset();
    auto text = loadBatch(sh, next.name);
    if (!text) {
      sh.errorln(loadFailure(text.error()));
      sh.errorlevel = 1;
      break;
    }
    auto replaced = batch;
    batch = newContext(sh, next.name, *text, std::move(next.args), std::move(next.argText), caller);
    batch->locals = replaced->locals;
    size_t n = static_cast<size_t>(replaced->locals);
    for (size_t i = sh.locals.size() - std::min(n, sh.locals.size()); i < sh.locals.size(); ++i) {
      sh.locals[i]->batch = batch;
    }
    replaced->locals = 0;
  }
  endFrames(sh, *batch);
  sh.batch = caller;
}

// The line after the redirections it begins with ("2>nul", "> f", "<#").
std::string_view skipLeadingRedirs(std::string_view line) {
  for (;;) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i < line.size() && isDigit(line[i]) && i + 1 < line.size() &&
        (line[i + 1] == '<' || line[i + 1] == '>'))
      ++i;
    if (i >= line.size() || (line[i] != '<' && line[i] != '>')) return line;
    while (i < line.size() && (line[i] == '<' || line[i] == '>' || line[i] == '&')) ++i;
    while (i < line.size() && isBlank(line[i])) ++i;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') quoted = !quoted;
      if (!quoted && (isBlank(c) || c == '&' || c == '|' || c == '<' || c == '>' || c == ')'))
        break;
      if (!quoted && c == '^') ++i;
    }
    line = line.substr(std::min(i, line.size()));
  }
}

// Labels, comments and blank lines. A line whose command begins with ":"
// after its redirections is a label too, and nothing of it is opened: the
// first line "<# : ..." of a file that is also a PowerShell script is silent.
bool isSkippedLine(std::string_view line) {
  line = skipLineStart(line);
  if (line.empty() || line[0] == ':') return true;
  if (line[0] != '<' && line[0] != '>' && !isDigit(line[0])) return false;
  line = skipLineStart(skipLeadingRedirs(line));
  return !line.empty() && line[0] == ':';
}

bool refuseNesting(Shell& sh) {
  sh.errorln("Batch recursion exceeds stack limits.");
  sh.errorlevel = 1;
  sh.exitState.lastResult = 1;
  stopChain(sh);
  return true;
}

}  // namespace

bool skippedBatchLine(std::string_view line) { return isSkippedLine(line); }

std::optional<std::string_view> batchLabel(std::string_view line) { return labelOf(line); }

bool nestingRefused(Shell& sh) {
  if (sh.callDepth < kMaxCallDepth) return stackRefused(sh);
  return refuseNesting(sh);
}

bool stackRefused(Shell& sh) { return stackLow(sh) && refuseNesting(sh); }

std::vector<std::string> batchLines(std::string_view text) {
  // A UTF-8 byte-order mark is no part of the first command.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  std::vector<std::string> lines = splitBatchLines(text);
  // "#!/usr/bin/env qorsh" lets a batch file run as a program; the line
  // stays, empty, so that the others keep their places.
  if (!lines.empty() && lines[0].starts_with("#!")) lines[0].clear();
  return lines;
}

std::vector<std::string> splitBatchLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

bool endsInCaret(std::string_view l, size_t from) {
  if (l.size() <= from || l.back() != '^') return false;
  bool quoted = false;
  for (size_t i = from; i < l.size(); ++i) {
    if (l[i] == '"') {
      quoted = !quoted;
    } else if (l[i] == '^' && !quoted) {
      if (i + 1 == l.size()) return true;
      ++i;
    }
  }
  return false;
}

namespace {

// The next line like nextLine, but a line that does not continue is seen in
// place; joined holds a line made of several.
std::string_view takeLine(BatchFile& batch, std::string& joined) {
  const auto& lines = *batch.lines;
  const std::string& first = lines[batch.pos++];
  if (!endsInCaret(first, 0) || batch.pos >= lines.size()) return first;
  // The lines are joined as they stand in the file, line feeds and all; the
  // parser takes each caret with the line feed after it and escapes the
  // first character of the next line. That character is itself a line feed
  // when the next line is empty, and then the line after that goes on the
  // command as well.
  joined = first;
  while (batch.pos < lines.size()) {
    const std::string* last = &lines[batch.pos++];
    joined += '\n';
    joined += *last;
    size_t from = 1;  // its first character is escaped
    if (last->empty()) {
      if (batch.pos >= lines.size()) break;
      last = &lines[batch.pos++];
      joined += '\n';
      joined += *last;
      from = 0;
    }
    if (!endsInCaret(*last, from)) break;
  }
  return joined;
}

}  // namespace

std::optional<std::string> nextLine(BatchFile& batch) {
  if (batch.pos >= batch.lines->size()) return std::nullopt;
  std::string joined;
  return std::string(takeLine(batch, joined));
}

void runBatch(Shell& sh, const std::shared_ptr<BatchFile>& batch) {
  std::string joined, expanded;
  MoreLines more = [&sh, &batch]() -> std::optional<std::string> {
    auto next = nextLine(*batch);
    if (!next) return std::nullopt;
    return expandPercent(sh, *next, true);
  };
  for (;;) {
    if (batch->done || sh.exitState.exited || batch->pos >= batch->lines->size()) return;
    if (sh.checkInterrupt()) return;
    std::string_view line = takeLine(*batch, joined);
    if (isSkippedLine(line)) continue;
    // Expansion changes nothing in a line without a percent sign.
    std::string_view text = line;
    if (line.find('%') != std::string_view::npos) {
      expanded = expandPercent(sh, line, true);
      text = expanded;
    }
    LineTree tree = parseCached(sh, text, more);
    if (tree.error) {
      // A block left open at the end of the file ends it without a word.
      if (tree.error->kind != ParseError::Kind::Unclosed) {
        reportParseError(sh, *tree.error);
        sh.exitState.lastResult = 255;
        batch->done = true;
      }
      return;
    }
    const std::shared_ptr<const Node>& node = tree.node;
    batch->jumped = false;
    // "@" in front silences the whole line, whatever follows it
    // ("@echo off & setlocal" is not shown).
    if (sh.echo && node && trimLeftBlanks(text).substr(0, 1) != "@") {
      sh.out("\r\n" + prompt(sh) + display(node.get()) + "\r\n");
    }
    run(sh, node.get());
  }
}

bool callBatch(Shell& sh, std::string_view name, std::vector<std::string> args,
               std::optional<std::string> argText) {
  CallLevel level(sh);
  if (!level.entered()) return true;
  auto text = loadBatch(sh, name);
  if (!text) {
    sh.errorln(loadFailure(text.error()));
    sh.errorlevel = 1;
    return false;
  }
  bool outermost = !sh.batch;
  bool echo = sh.echo;
  runContext(sh, newContext(sh, name, *text, std::move(args), std::move(argText), sh.batch));
  if (outermost) sh.echo = echo;
  // What "&&" and "||" after the call see.
  sh.errorlevel.setFailed(sh.errorlevel != 0);
  return true;
}

void runBatchFile(Shell& sh, std::string_view name, std::vector<std::string> args,
                  std::optional<std::string> argText) {
  if (!sh.batch) {
    callBatch(sh, name, std::move(args), std::move(argText));
    return;
  }
  sh.batch->done = true;
  sh.batch->successor = BatchSuccessor{std::string(name), std::move(args), std::move(argText)};
}

void callLabel(Shell& sh, std::vector<std::string> words, std::optional<std::string> argText) {
  if (!sh.batch || words.empty()) return;
  CallLevel level(sh);
  if (!level.entered()) return;
  auto caller = sh.batch;
  auto b = std::make_shared<BatchFile>();
  b->name = caller->name;
  b->path = caller->path;
  b->lines = caller->lines;
  b->labels = caller->labels;
  b->args = std::move(words);
  b->argText = argText ? std::move(*argText) : b->allArgs();
  b->parent = caller;
  sh.batch = b;
  if (!gotoLabel(sh, *b, b->args[0])) {
    sh.batch = caller;
    return;
  }
  runContext(sh, b);
  sh.errorlevel.setFailed(sh.errorlevel != 0);
}

std::optional<size_t> findLabel(const BatchFile& batch, std::string_view label) {
  if (!batch.labels) return std::nullopt;
  auto it = batch.labels->lines.find(foldKey(label));
  if (it == batch.labels->lines.end() || it->second.empty()) return std::nullopt;
  const auto& at = it->second;
  auto below = std::lower_bound(at.begin(), at.end(), batch.pos);
  return below != at.end() ? *below : at.front();
}

bool gotoLabel(Shell& sh, BatchFile& batch, std::string_view text) {
  std::string_view label = trimBlanks(text);
  if (!label.empty() && label[0] == ':') label.remove_prefix(1);
  size_t end = 0;
  while (end < label.size() && !isBlank(label[end])) ++end;
  label = label.substr(0, end);
  if (equalFold(label, "EOF")) {
    batch.done = true;
    return true;
  }
  if (!label.empty()) {
    if (auto at = findLabel(batch, label)) {
      batch.jumped = true;
      batch.pos = *at + 1;
      return true;
    }
    sh.errorln("The system cannot find the batch label specified - " + std::string(label));
  } else {
    sh.errorln("No batch label specified to GOTO command.");
  }
  sh.errorlevel = 1;
  sh.exitState.lastResult = 1;
  // The context ends here, its SETLOCAL frames with it, but the rest of the
  // line runs on in the caller's context (at the top level, outside any
  // batch file): "(goto) 2>nul & echo after" returns from a CALL and then
  // echoes, and a file can end itself and then start a program.
  batch.done = true;
  if (sh.batch.get() == &batch) {
    endFrames(sh, batch);
    sh.batch = batch.parent;
  }
  return false;
}

void endlocal(Shell& sh) {
  if (!sh.batch || sh.batch->locals <= 0 || sh.locals.empty()) return;
  std::shared_ptr<LocalFrame> frame = sh.locals.back();
  sh.locals.pop_back();
  sh.vars = std::move(frame->vars);
  sh.delayed = frame->delayed;
  sh.cwd = std::move(frame->cwd);
  --sh.batch->locals;
}

}  // namespace qorsh
