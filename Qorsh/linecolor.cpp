/*
 * Turns a command line into one paint per byte, and a paint into its terminal style. paintLine
 * lays paints over one another, so their order decides what shows: ordinary tokens, then command
 * words, then variable references, and last the parser's error. What a word runs and whether a
 * variable is defined come from the callbacks in PaintSources, which shellPainter binds to a shell
 * with a cache of the words looked up. wantsColour answers separately whether a line should be
 * painted at all.
 */
#include "Qorsh/linecolor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "Qorsh/builtins.h"
#include "Qorsh/cmdword.h"
#include "Qorsh/external.h"
#include "Qorsh/parse.h"
#include "Qorsh/shell.h"
#include "Qorsh/text.h"

namespace qorsh {

// The line editor's paintWith puts a reset before these parameters, so Builtin goes out as
// ESC[0;1;32m and no style has to undo the one before it.
std::string_view paintStyle(Paint p) {
  switch (p) {
    case Paint::None: return "";
    case Paint::Builtin: return "1;32";
    case Paint::Program: return "32";
    case Paint::Batch: return "36";
    case Paint::Missing: return "1;31";
    case Paint::Keyword: return "1;34";
    case Paint::Quoted: return "33";
    case Paint::VarSet: return "35";
    case Paint::VarUnset: return "4;35";
    case Paint::Redirect: return "1;33";
    case Paint::Target: return "4";
    case Paint::Operator: return "1;36";
    case Paint::Paren: return "1";
    case Paint::Comment: return "90";
    case Paint::Label: return "1;35";
    case Paint::Error: return "1;37;41";
  }
  return "";
}

namespace {

// The range is half-open. Its end is cut to the length of the line, and an empty or reversed range
// paints nothing.
void fill(std::vector<Paint>& paints, size_t begin, size_t end, Paint p) {
  end = std::min(end, paints.size());
  if (begin < end) std::fill(paints.begin() + static_cast<long>(begin), paints.begin() + static_cast<long>(end), p);
}

// The command word of a Command token, and its paint.
void paintCommand(std::string_view text, const Token& t, const PaintSources& src,
                  std::vector<Paint>& paints) {
  std::string_view piece = text.substr(t.begin, t.end - t.begin);
  if (piece.starts_with(':')) {
    fill(paints, t.begin, t.end, Paint::Label);
    return;
  }
  auto [word, rest] = splitCommandWord(piece);
  if (word.empty()) return;
  // The pointer difference gives the word's offset, which needs word to be a view into piece and
  // not a copy. In "echo.hi" just the four bytes of echo are painted.
  size_t begin = t.begin + static_cast<size_t>(word.data() - piece.data());
  fill(paints, begin, begin + word.size(), src.command ? src.command(word) : Paint::None);
}

// %name% and !name! references: a name up to the closing mark on the same
// line, a ":" starting its substitution or substring part.
void paintReferences(std::string_view text, char mark, const PaintSources& src,
                     std::vector<Paint>& paints) {
  size_t i = text.find(mark);
  while (i != std::string_view::npos && i + 1 < text.size()) {
    size_t close = text.find_first_of(mark == '%' ? "%\n" : "!\n", i + 1);
    // With neither a mark nor a line feed left, as after the % of "for %a in (x)", no later
    // reference is possible either.
    if (close == std::string_view::npos) return;
    if (text[close] == '\n') {
      i = text.find(mark, close);
      continue;
    }
    std::string_view name = text.substr(i + 1, close - i - 1);
    name = name.substr(0, name.find(':'));
    // "%%" is a percent sign; "%1", "%~dp0" and "%*" are a batch file's.
    bool argument = name.empty() || isDigit(name[0]) || name[0] == '~' || name[0] == '*';
    if (argument) {
      // An empty name uses up both marks, but an argument uses up just its first, since the mark
      // taken for its close may open a real reference. In "%1 %SET%" the search resumes at byte 1
      // and finds %SET% at byte 3.
      i = text.find(mark, name.empty() ? close + 1 : i + 1);
      continue;
    }
    bool defined = src.defined && src.defined(name);
    // Both marks and the part after ":" get the paint too: %SET:a=b% is nine bytes of VarSet when
    // SET is defined.
    fill(paints, i, close + 1, defined ? Paint::VarSet : Paint::VarUnset);
    i = text.find(mark, close + 1);
  }
}

Paint paintOf(TokenKind kind) {
  switch (kind) {
    case TokenKind::Command: return Paint::None;
    case TokenKind::Keyword: return Paint::Keyword;
    case TokenKind::Quoted: return Paint::Quoted;
    case TokenKind::Redirect: return Paint::Redirect;
    case TokenKind::Target: return Paint::Target;
    case TokenKind::Operator: return Paint::Operator;
    case TokenKind::Paren: return Paint::Paren;
    case TokenKind::Comment: return Paint::Comment;
    case TokenKind::Error: return Paint::Error;
  }
  return Paint::None;
}

}  // namespace

std::vector<Paint> paintLine(std::string_view text, const PaintSources& src) {
  std::vector<Paint> paints(text.size(), Paint::None);
  std::vector<Token> tokens;
  (void)parseTokens(text, tokens);
  // Points into tokens, which must not change after the parse. Of several error tokens the last is
  // kept.
  const Token* error = nullptr;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Error) {
      error = &t;
    } else if (t.kind != TokenKind::Command) {
      fill(paints, t.begin, t.end, paintOf(t.kind));
    }
  }
  // A command word in quotes is a command word first.
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::Command) paintCommand(text, t, src, paints);
  }
  // Runs after the tokens so that a reference shows inside a quoted string or a redirection's
  // target.
  paintReferences(text, '%', src, paints);
  if (src.delayed) paintReferences(text, '!', src, paints);
  // The error's place shows above everything.
  if (error) fill(paints, error->begin, error->end, Paint::Error);
  return paints;
}

bool wantsColour(const Shell& sh) {
  if (sh.getVar("NO_COLOR")) return false;
  if (auto setting = sh.getVar("QORSH_COLOR"); setting && upper(*setting) == "OFF") return false;
#ifdef _WIN32
  return true;
#else
  std::optional<std::string> term = sh.getVar("TERM");
  return term && !term->empty() && *term != "dumb";
#endif
}

// The painter holds a pointer to the shell, which must outlive it. The delayed flag is copied here
// and each word's paint is kept, Missing included, so changes to them show only in a new painter;
// variables are asked for afresh on each call.
std::function<std::vector<Paint>(std::string_view)> shellPainter(const Shell& sh) {
  // Copies of the painter copy its lambdas, and the shared pointer lets them all fill one cache.
  auto known = std::make_shared<std::unordered_map<std::string, Paint>>();
  const Shell* shell = &sh;
  PaintSources src;
  src.delayed = sh.delayed;
  src.defined = [shell](std::string_view name) { return shell->getVar(name).has_value(); };
  src.command = [shell, known](std::string_view word) {
    std::string key(word);
    if (auto it = known->find(key); it != known->end()) return it->second;
    Paint p = Paint::Missing;
    // A quoted word is never a built-in's.
    if (word.find('"') == std::string_view::npos && findBuiltin(upper(word))) {
      p = Paint::Builtin;
    } else {
      std::string name(word);
      // The program search gets the name without quotes, while the cache key keeps the word as
      // written.
      std::erase(name, '"');
      FoundProgram found = findProgram(*shell, name);
      if (found.found()) p = found.isBatch ? Paint::Batch : Paint::Program;
    }
    known->emplace(std::move(key), p);
    return p;
  };
  return [src](std::string_view text) { return paintLine(text, src); };
}

}  // namespace qorsh
