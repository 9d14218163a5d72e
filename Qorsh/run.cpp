#include "Qorsh/run.h"

#include <chrono>
#include <exception>
#include <limits>
#include <new>
#include <thread>

#include "Harbex/wildcard.h"
#include "Qorsh/builtins.h"
#include "Qorsh/cmdword.h"
#include "Qorsh/expand.h"
#include "Qorsh/external.h"
#include "Qorsh/for.h"
#include "Qorsh/help.h"
#include "Qorsh/pipe.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// A decimal integer with an optional sign, or 0 when the text is not one.
int64_t decimalOrZero(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  int64_t v = 0;
  for (char c : s) {
    // Tested before the multiplication, so v never overflows: a number beyond the int64_t range
    // gives 0 like any other text that is not a number.
    if (!isDigit(c) || v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return 0;
    v = v * 10 + (c - '0');
  }
  return neg ? -v : v;
}

bool pathExists(Shell& sh, std::string_view operand) {
  if (!sh.host.files) return false;
  // Quotes may stand inside the name too: "%JAVA_HOME%"\bin\java.exe.
  std::string name(operand);
  std::erase(name, '"');
  auto host = sh.hostPath(name);
  if (!host) return false;
  if (harbex::hasWildcard(*host)) return !harbex::matchFiles(*sh.host.files, *host, false).empty();
  return sh.host.files->stat(*host).ok();
}

void runBlock(Shell& sh, const BlockNode& node) {
  auto undo = redirect(sh, node.redirs);
  // redirect has already written the message and set ERRORLEVEL to 1, so the block is simply
  // skipped.
  if (!undo) return;
  run(sh, node.body.get());
  undo->undo(sh);
}

// Sequences group from the left, so a long line is a deep chain of left
// children; walk it without recursing once per operator.
void runSeq(Shell& sh, const SeqNode& top) {
  std::vector<const SeqNode*> chain{&top};
  while (chain.back()->left && chain.back()->left->kind == NodeKind::Seq) {
    chain.push_back(static_cast<const SeqNode*>(chain.back()->left.get()));
  }
  run(sh, chain.back()->left.get());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const SeqNode& seq = **it;
    if (sh.lineStopped()) return;
    // Whether the left side failed, not the ERRORLEVEL it left: ECHO after
    // a failure succeeds with the ERRORLEVEL still at 1.
    if (seq.op == SeqOp::IfOk && sh.errorlevel.failed()) continue;
    if (seq.op == SeqOp::IfFailed && !sh.errorlevel.failed()) continue;
    run(sh, seq.right.get());
  }
}

}  // namespace

void run(Shell& sh, const Node* node) {
  if (!node || sh.lineStopped()) return;
  // Running out of memory fails the command that needed it (a FOR reading
  // its set, an IF expanding its operands); the rest of the line goes on.
  try {
    switch (node->kind) {
      case NodeKind::Pipe:
        runPipe(sh, static_cast<const PipeNode&>(*node));
        break;
      case NodeKind::Block:
        runBlock(sh, static_cast<const BlockNode&>(*node));
        break;
      case NodeKind::For:
        runFor(sh, static_cast<const ForNode&>(*node));
        break;
      case NodeKind::Seq:
        runSeq(sh, static_cast<const SeqNode&>(*node));
        break;
      case NodeKind::If:
        runIf(sh, static_cast<const IfNode&>(*node));
        break;
      case NodeKind::Simple:
        runSimple(sh, static_cast<const SimpleNode&>(*node));
        break;
    }
  } catch (const std::bad_alloc&) {
    sh.notEnoughMemory();
  }
}

namespace {

// Carries out a command by its upper-cased word: REM, a built-in or a program.
void runCommand(Shell& sh, const std::string& name, std::string_view word, std::string_view rest) {
  if (name == "REM") return;  // a comment
  sh.errorlevel.setFailed(false);
  if (name.size() == 2 && name[1] == ':' && isAsciiLetter(name[0]) && trimBlanks(rest).empty()) {
    return changeDrive(sh, name[0]);
  }
  // A command that cannot get memory fails; the caller still undoes its
  // redirections.
  try {
    if (Builtin fn = findBuiltin(name)) {
      if (isHelpRequest(rest) && name != "ECHO") {
        if (Builtin help = findBuiltin("HELP")) help(sh, name);
      } else {
        int64_t before = sh.errorlevel;
        sh.exitState.lastResult = 0;
        fn(sh, rest);
        if (sh.errorlevel != before && sh.errorlevel != 0) sh.exitState.lastResult = sh.errorlevel;
      }
    } else {
      runExternal(sh, word, rest);
    }
  } catch (const std::bad_alloc&) {
    sh.notEnoughMemory();
    sh.exitState.lastResult = 1;
  }
}

}  // namespace

void runSimple(Shell& sh, const SimpleNode& node) {
  // REM takes the rest of its line, whatever follows the word ("rem>nul").
  if (node.comment) return;
  std::string expanded;
  std::string_view text = node.text;
  // Delayed expansion leaves a text without "!" as it is.
  if (sh.delayed && text.find('!') != std::string_view::npos) {
    expanded = expandDelayed(sh, text);
    text = expanded;
  }
  std::string_view word, rest;
  std::string upperWord;
  const std::string* name = &upperWord;
  if (node.split && text.data() == node.text.data()) {
    word = text.substr(node.wordBegin, node.wordEnd - node.wordBegin);
    rest = text.substr(node.wordEnd);
    name = &node.name;
  } else {
    std::tie(word, rest) = splitCommandWord(text);
  }
  // Neither does a label: "2>nul :note" opens nothing.
  if (word.empty() || word[0] == ':') return;
  std::optional<RedirectUndo> undo;
  if (!node.redirs.empty()) {
    undo = redirect(sh, node.redirs);
    if (!undo) return;
  }
  if (name == &upperWord) upperWord = upper(word);
  runCommand(sh, *name, word, rest);
  if (undo) undo->undo(sh);
}

CommandSplit commandName(std::string_view text) {
  auto [word, rest] = splitCommandWord(text);
  return {std::string(word), std::string(rest)};
}

void runIf(Shell& sh, const IfNode& node) {
  sh.errorlevel.setFailed(false);
  std::string a = expandDelayed(sh, node.a);
  std::string b = expandDelayed(sh, node.b);
  bool cond = false;
  switch (node.kind) {
    case IfKind::Equal: cond = node.icase ? equalFold(a, b) : a == b; break;
    case IfKind::Exist: cond = pathExists(sh, a); break;
    case IfKind::Defined: cond = sh.storedVar(a) != nullptr; break;
    case IfKind::ErrorLevel: cond = sh.errorlevel >= decimalOrZero(a); break;
    case IfKind::CmdExtVersion: cond = decimalOrZero(a) < 3; break;
    case IfKind::Equ:
    case IfKind::Neq:
    case IfKind::Lss:
    case IfKind::Leq:
    case IfKind::Gtr:
    case IfKind::Geq: cond = compare(a, b, node.kind, node.icase); break;
  }
  if (cond != node.negate) {
    run(sh, node.then.get());
  } else {
    run(sh, node.els.get());
  }
}

bool compare(std::string_view a, std::string_view b, IfKind op, bool icase) {
  int c;
  auto na = parseNumber(a), nb = parseNumber(b);
  // One operand that is not a number makes both compare as text: 10 GTR 9 is true, but 10 GTR 9a
  // is false because "1" sorts before "9".
  if (na && nb) {
    c = *na < *nb ? -1 : (*na > *nb ? 1 : 0);
  } else {
    int r = icase ? lower(a).compare(lower(b)) : a.compare(b);
    c = r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  switch (op) {
    case IfKind::Equ: return c == 0;
    case IfKind::Neq: return c != 0;
    case IfKind::Lss: return c < 0;
    case IfKind::Leq: return c <= 0;
    case IfKind::Gtr: return c > 0;
    case IfKind::Geq: return c >= 0;
    default: return false;
  }
}

// Redirection

void RedirectUndo::undo(Shell& sh) {
  // The entries go back before the files are closed, so a failed close is reported while the shell
  // has its earlier streams again. A number that had no entry is erased, not left with a null one.
  for (auto& [fd, prev] : saved_) {
    if (prev) {
      sh.fds[fd] = prev;
    } else {
      sh.fds.erase(fd);
    }
  }
  saved_.clear();
  // A file whose last bytes could not be stored may only say so when it is
  // closed.
  for (auto& f : opened_) {
    if (auto closed = f->close(); !closed) sh.writeFailed(-1, closed.error());  // -1: no stream
  }
  opened_.clear();
}

namespace {

// A failed redirection. A loop that retries one ("9>lock || goto retry")
// gets slower once the failures go on and on, so it neither floods stream 2
// nor takes a whole processor while it waits; Ctrl+C ends it as any loop.
void redirectFailed(Shell& sh, RedirectUndo& u) {
  constexpr int kFreeFailures = 64;
  sh.errorlevel = 1;
  u.undo(sh);
  if (++sh.redirectFailures > kFreeFailures) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool isNulName(std::string_view target) {
  return equalFold(target, "nul") || equalFold(target, "nul:");
}

// The open file for a redirection target, or the message to report.
harbex::Result<std::shared_ptr<harbex::File>> openTarget(Shell& sh, const std::string& target,
                                                         RedirOp op) {
  const bool input = op == RedirOp::In;
  const char* fail = input ? "The system cannot find the file specified."
                           : "The system cannot find the path specified.";
  auto host = sh.hostPath(target);
  if (!host || !sh.host.files) return harbex::makeError(fail);
  if (input) {
    // A directory opens for reading on some hosts; it is not a file to read.
    auto st = sh.host.files->stat(*host);
    if (!st || st->isDir) return harbex::makeError(fail);
  }
  int flags = input ? harbex::kOpenRead
                    : harbex::kOpenWrite | harbex::kOpenCreate |
                          (op == RedirOp::Append ? harbex::kOpenAppend : harbex::kOpenTruncate);
  auto f = sh.host.files->openFile(*host, flags, 0666);
  if (!f) return f.error().is(harbex::ErrKind::Interrupted) ? f.error() : harbex::makeError(fail);
  return *f;
}

}  // namespace

std::optional<RedirectUndo> redirect(Shell& sh, const std::vector<Redir>& list) {
  RedirectUndo u;
  for (const Redir& r : list) {
    std::string target = expandDelayed(sh, r.target);
    if (!u.saved_.count(r.fd)) {
      auto it = sh.fds.find(r.fd);
      u.saved_[r.fd] = it == sh.fds.end() ? nullptr : it->second;
      // While a standard stream is redirected, the one it replaces stays
      // reachable in the lowest free number from 3 on, as in the Windows
      // prompt: "2>nul (... 2>&3)" writes to the real stream 2.
      if (r.fd <= 2 && it != sh.fds.end()) {
        for (int keep = 3; keep <= 9; ++keep) {
          if (sh.fds.count(keep)) continue;
          if (!u.saved_.count(keep)) u.saved_[keep] = nullptr;
          sh.fds[keep] = it->second;
          break;
        }
      }
    }
    if (isDup(r.op)) {
      std::shared_ptr<FDesc> dup;
      if (!target.empty() && target.size() <= 2 &&
          target.find_first_not_of("0123456789") == std::string::npos) {
        auto it = sh.fds.find(std::stoi(target));
        if (it != sh.fds.end()) dup = it->second;
      }
      if (!dup) {
        sh.errorln("The handle could not be duplicated during redirection of handle " +
                   std::to_string(r.fd) + ".");
        // The command did not run: report it as a failure, as a file that
        // cannot be opened is.
        redirectFailed(sh, u);
        return std::nullopt;
      }
      sh.fds[r.fd] = dup;
    } else if (isNulName(target)) {
      sh.fds[r.fd] = std::make_shared<FDesc>(FDesc{std::make_shared<harbex::EmptyReader>(),
                                                   std::make_shared<harbex::DiscardWriter>()});
    } else {
      auto f = openTarget(sh, target, r.op);
      if (!f) {
        // Ctrl+C while a FIFO waited for its other end: nothing to report.
        if (!f.error().is(harbex::ErrKind::Interrupted)) sh.errorln(f.error().message);
        redirectFailed(sh, u);
        return std::nullopt;
      }
      sh.fds[r.fd] = std::make_shared<FDesc>(FDesc{*f, *f});
      u.opened_.push_back(*f);
    }
  }
  if (!list.empty()) sh.redirectFailures = 0;
  return u;
}

// Pipelines

Shell subShell(const Shell& sh) {
  // Members not copied here keep the values of a new Shell, so a new member that sub-shells must
  // inherit has to be added to this list.
  Shell sub;
  sub.host = sh.host;
  sub.drives = sh.drives;
  sub.cwd = sh.cwd;
  sub.vars = sh.vars;
  sub.echo = sh.echo;
  sub.delayed = false;
  sub.errorlevel = sh.errorlevel;
  // Copies the map but shares the entries: replacing an entry in the sub-shell leaves the parent's
  // map alone, while both still write to the same streams.
  sub.fds = sh.fds;
  sub.interactive = true;
  sub.terminals = sh.terminals;
  sub.interrupted = sh.interrupted;
  sub.batchInterruptPolicy = sh.batchInterruptPolicy;
  sub.callDepth = sh.callDepth;
  return sub;
}

void passCancel(Shell& sh, const Shell& sub) {
  if (sub.cancelled) sh.cancelLine();
}

void runPipe(Shell& sh, const PipeNode& node) {
  const size_t n = node.cmds.size();
  if (n == 0) return;
  std::shared_ptr<harbex::Reader> input = sh.reader(0);
  if (!input) input = std::make_shared<harbex::EmptyReader>();

  std::vector<std::unique_ptr<Shell>> subs;
  std::vector<Pipe> pipes(n - 1);
  for (size_t i = 0; i < n; ++i) {
    auto sub = std::make_unique<Shell>(subShell(sh));
    sub->fds[0] = std::make_shared<FDesc>(FDesc{input, nullptr});
    if (i + 1 < n) {
      pipes[i] = makePipe();
      sub->fds[1] = std::make_shared<FDesc>(FDesc{nullptr, pipes[i].w});
      input = pipes[i].r;
    }
    subs.push_back(std::move(sub));
  }

  // Each stage lets go of its pipe ends however it ends, so that no partner
  // waits for it for ever.
  auto finish = [&](size_t i) {
    if (i + 1 < n) pipes[i].w->close();
    if (i > 0) pipes[i - 1].r->close();
  };
  auto stage = [&](size_t i) {
    try {
      run(*subs[i], node.cmds[i].get());
    } catch (const std::bad_alloc&) {
      subs[i]->notEnoughMemory();
    } catch (const std::exception& e) {
      subs[i]->errorln(e.what());
      subs[i]->errorlevel = 1;
    } catch (...) {
      subs[i]->errorlevel = 1;
    }
    finish(i);
  };

  std::vector<std::thread> threads;
  threads.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    try {
      threads.emplace_back(stage, i);
    } catch (const std::bad_alloc&) {
      subs[i]->notEnoughMemory();
      finish(i);
    } catch (const std::exception& e) {
      subs[i]->errorln(e.what());
      subs[i]->errorlevel = 1;
      finish(i);
    }
  }
  for (auto& t : threads) t.join();
  sh.errorlevel = subs.back()->errorlevel;
  for (const auto& sub : subs) passCancel(sh, *sub);
}

}  // namespace qorsh
