/*
 * Builds a copy of a loop body with the values of the variables put into its text, and tells
 * whether a tree has text that could need it. substitute goes through the tree by node kind and
 * sends command texts, conditions, sets and redirection targets through replaceForVars, which uses
 * tildeLength to recognise the "%~" forms. The source tree is only read, so one parsed body can
 * serve many passes. hasPercent must look at the same texts that substitute changes; one it missed
 * could run with its variables unreplaced.
 */
#include "Qorsh/forvar.h"

#include "Qorsh/expand.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// Either case is accepted, unlike variable names, which are compared exactly.
bool isModifier(char c) {
  switch (asciiLower(c)) {
    case 'f': case 'd': case 'p': case 'n': case 'x': case 's': case 'a': case 't': case 'z':
      return true;
    default:
      return false;
  }
}

// The first match wins, and the pointer refers into vars, so it is valid only while that list is
// unchanged.
const ForBinding* bindingOf(const ForBindings& vars, char c) {
  for (const auto& b : vars)
    if (b.var == c) return &b;
  return nullptr;
}

// After "%~" at text[from]: modifier letters, the walk stopping at the
// variable's own character, then that character; or the letters, "$NAME:"
// and the character. Returns the length taken (letters and variable), or 0;
// letters is the number of modifier letters, searchVar the NAME.
size_t tildeLength(std::string_view text, size_t from, char v, size_t& letters,
                   std::string_view& searchVar) {
  // For "%~nxi" with from = 2 and v = 'i', the walk passes n and x, sets letters to 2 and returns
  // 3. With v = 'x' it stops at the x, so letters is 1 and the result 2.
  size_t i = from;
  while (i < text.size() && text[i] != v && isModifier(text[i])) ++i;
  letters = i - from;
  searchVar = {};
  // When the variable itself is named '$', the sign is the variable and starts no name.
  if (i < text.size() && text[i] == '$' && v != '$') {
    size_t colon = text.find(':', i + 1);
    // A missing colon, an empty name or another character after the colon makes the form invalid,
    // and the text stays as written.
    if (colon == std::string_view::npos || colon == i + 1 || colon + 1 >= text.size() ||
        text[colon + 1] != v) {
      return 0;
    }
    searchVar = text.substr(i + 1, colon - i - 1);
    // "%~dp$PATH:i" has its colon at 9, so with from = 2 the length is 9, covering "dp$PATH:i".
    return colon + 2 - from;
  }
  return i < text.size() && text[i] == v ? i - from + 1 : 0;
}

// Copies the whole redirection first, so that everything but the target text stays the same.
Redir replaced(const Shell& sh, const Redir& r, const ForBindings& vars) {
  Redir out = r;
  out.target = replaceForVars(sh, r.target, vars);
  return out;
}

std::vector<Redir> replaced(const Shell& sh, const std::vector<Redir>& list,
                            const ForBindings& vars) {
  std::vector<Redir> out;
  out.reserve(list.size());
  for (const auto& r : list) out.push_back(replaced(sh, r, vars));
  return out;
}

// A long "a & b & c" chain is left-deep: rebuild it along its left spine
// without recursing once per command.
NodePtr substituteSeq(const Shell& sh, const SeqNode* top, const ForBindings& vars) {
  // "a & b & c" is ((a & b) & c): the spine holds the outer node and then the inner one, and n
  // ends at a.
  std::vector<const SeqNode*> spine;
  const Node* n = top;
  while (n && n->kind == NodeKind::Seq) {
    spine.push_back(static_cast<const SeqNode*>(n));
    n = spine.back()->left.get();
  }
  NodePtr acc = substitute(sh, n, vars);
  // Goes from the innermost node outwards, so acc is a, then a & b, then the whole chain. Right
  // sides go through substitute, so recursion there follows the nesting, not the length of the
  // chain.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    auto s = std::make_unique<SeqNode>();
    s->op = (*it)->op;
    s->left = std::move(acc);
    s->right = substitute(sh, (*it)->right.get(), vars);
    acc = std::move(s);
  }
  return acc;
}

}  // namespace

std::string replaceForVars(const Shell& sh, std::string_view text, const ForBindings& vars) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The text up to the next percent sign goes over as it is.
    size_t pct = text.find('%', i);
    if (pct == std::string_view::npos) pct = text.size();
    out.append(text.data() + i, pct - i);
    i = pct;
    if (i >= text.size()) break;
    char c = text[i];
    // A percent sign at the very end has nothing after it to name and is kept.
    if (i + 1 >= text.size()) {
      out += c;
      continue;
    }
    // The plain form is tested before "%~", so a variable named '~' would be taken here.
    if (const ForBinding* b = bindingOf(vars, text[i + 1])) {
      out += b->value;
      // Steps over the variable's character. The value went to out, not to text, so percent signs
      // inside it are not looked at.
      ++i;
      continue;
    }
    if (text[i + 1] == '~') {
      bool done = false;
      for (const auto& b : vars) {
        size_t letters = 0;
        std::string_view searchVar;
        size_t len = tildeLength(text, i + 2, b.var, letters, searchVar);
        // This binding does not fit the form; the next one in the list may.
        if (len == 0) continue;
        std::string_view mods = text.substr(i + 2, letters);
        out += searchVar.empty() ? modify(sh, b.value, mods)
                                 : modifyFound(sh, b.value, mods, searchVar);
        // For "%~nxi" at i = 0, len is 3 and i becomes 4, the last character of the form. The
        // loop's own step then moves past it.
        i += 1 + len;
        done = true;
        break;
      }
      if (done) continue;
    }
    // Only the percent sign is copied, and the next character is looked at afresh: "%%i" with the
    // value x becomes "%x".
    out += c;
  }
  return out;
}

std::string replaceForVar(const Shell& sh, std::string_view text, char v, std::string_view value) {
  return replaceForVars(sh, text, {{v, value}});
}

NodePtr substitute(const Shell& sh, const Node* node, const ForBindings& vars) {
  // Absent children, such as a missing else branch, stay absent in the copy.
  if (!node) return nullptr;
  switch (node->kind) {
    case NodeKind::Simple: {
      auto* s = static_cast<const SimpleNode*>(node);
      auto out = std::make_unique<SimpleNode>();
      out->text = replaceForVars(sh, s->text, vars);
      out->redirs = replaced(sh, s->redirs, vars);
      out->quiet = s->quiet;
      return out;
    }
    case NodeKind::Block: {
      auto* b = static_cast<const BlockNode*>(node);
      auto out = std::make_unique<BlockNode>();
      out->body = substitute(sh, b->body.get(), vars);
      out->redirs = replaced(sh, b->redirs, vars);
      return out;
    }
    case NodeKind::Seq:
      // Handled apart because plain recursion into left would go one level deeper for each command
      // of a chain.
      return substituteSeq(sh, static_cast<const SeqNode*>(node), vars);
    case NodeKind::Pipe: {
      auto* p = static_cast<const PipeNode*>(node);
      auto out = std::make_unique<PipeNode>();
      for (const auto& c : p->cmds) out->cmds.push_back(substitute(sh, c.get(), vars));
      return out;
    }
    case NodeKind::If: {
      auto* f = static_cast<const IfNode*>(node);
      auto out = std::make_unique<IfNode>();
      out->negate = f->negate;
      out->icase = f->icase;
      out->kind = f->kind;
      out->a = replaceForVars(sh, f->a, vars);
      out->b = replaceForVars(sh, f->b, vars);
      out->then = substitute(sh, f->then.get(), vars);
      out->els = substitute(sh, f->els.get(), vars);
      return out;
    }
    case NodeKind::For: {
      auto* f = static_cast<const ForNode*>(node);
      auto out = std::make_unique<ForNode>();
      out->flag = f->flag;
      out->flagLetter = f->flagLetter;
      // root and options are copied as written; just the set and the body take values. The inner
      // loop's own variable is left for its own passes: with i = v, "echo %j%i" becomes "echo
      // %jv".
      out->root = f->root;
      out->options = f->options;
      out->v = f->v;
      out->set = replaceForVars(sh, f->set, vars);
      out->body = substitute(sh, f->body.get(), vars);
      return out;
    }
  }
  return nullptr;
}

namespace {

bool percentIn(std::string_view text) { return text.find('%') != std::string_view::npos; }

// The target is the one text of a redirection that substitute changes.
bool percentIn(const std::vector<Redir>& list) {
  for (const auto& r : list)
    if (percentIn(r.target)) return true;
  return false;
}

}  // namespace

bool hasPercent(const Node* root) {
  // A single command is the whole tree, so it is answered without allocating the stack.
  if (root && root->kind == NodeKind::Simple) {
    auto* s = static_cast<const SimpleNode*>(root);
    return percentIn(s->text) || percentIn(s->redirs);
  }
  // An explicit stack: long "a & b & c" chains are deep.
  std::vector<const Node*> pending{root};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    // Children are pushed without a check, so a missing else branch or a null root is dropped
    // here.
    if (!node) continue;
    switch (node->kind) {
      case NodeKind::Simple: {
        auto* s = static_cast<const SimpleNode*>(node);
        if (percentIn(s->text) || percentIn(s->redirs)) return true;
        break;
      }
      case NodeKind::Block: {
        auto* b = static_cast<const BlockNode*>(node);
        if (percentIn(b->redirs)) return true;
        pending.push_back(b->body.get());
        break;
      }
      case NodeKind::Seq: {
        auto* q = static_cast<const SeqNode*>(node);
        pending.push_back(q->left.get());
        pending.push_back(q->right.get());
        break;
      }
      case NodeKind::Pipe:
        for (const auto& c : static_cast<const PipeNode*>(node)->cmds) pending.push_back(c.get());
        break;
      case NodeKind::If: {
        auto* f = static_cast<const IfNode*>(node);
        if (percentIn(f->a) || percentIn(f->b)) return true;
        pending.push_back(f->then.get());
        pending.push_back(f->els.get());
        break;
      }
      case NodeKind::For: {
        auto* f = static_cast<const ForNode*>(node);
        // The loop's own variable is not text, so "for %i in (1 2) do echo i" has no percent sign.
        // A sign that names no variable still counts, so true means only that a copy may differ.
        if (percentIn(f->set)) return true;
        pending.push_back(f->body.get());
        break;
      }
    }
  }
  return false;
}

}  // namespace qorsh
