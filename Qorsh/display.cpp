/*
 * Rebuilds command text by walking the tree and appending to one string that the whole walk
 * shares. display starts it empty, show picks a helper by node kind, and the helpers call show
 * again for their children. The spacing comes from these functions and not from the line as typed.
 */
#include "Qorsh/display.h"

#include <vector>

namespace qorsh {

namespace {

void show(const Node* node, std::string& out);

// The descriptor number is written for each redirection. Text "dir" with fd 1, operator text ">"
// and target "x" gives "dir  1>x", with two spaces.
void showSimple(const SimpleNode& n, std::string& out) {
  out += n.text;
  out += ' ';
  for (const Redir& r : n.redirs) {
    out += ' ';
    out += std::to_string(r.fd);
    out += opText(r.op);
    out += r.target;
  }
}

// Sequences grow to the left, one level per operator; walk the left spine
// with a loop so that a very long line needs no deep recursion.
void showSeq(const SeqNode& n, std::string& out) {
  // The outermost operator is stored first. For "a & b & c" the spine is the node of c, then the
  // node of b; a is shown first and the reverse walk adds b, then c.
  std::vector<const SeqNode*> spine{&n};
  const Node* left = n.left.get();
  while (left && left->kind == NodeKind::Seq) {
    spine.push_back(static_cast<const SeqNode*>(left));
    left = spine.back()->left.get();
  }
  show(left, out);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    out += ' ';
    out += opText((*it)->op);
    out += ' ';
    show((*it)->right.get(), out);
  }
}

void showIf(const IfNode& n, std::string& out) {
  out += "if ";
  if (n.icase) out += "/I ";
  if (n.negate) out += "not ";
  std::string kind(kindText(n.kind));
  if (isOneOperand(n.kind)) {
    out += kind + " " + n.a;
  } else {
    out += n.a + " " + kind + " " + n.b;
  }
  out += ' ';
  show(n.then.get(), out);
  if (n.els) {
    out += " else ";
    show(n.els.get(), out);
  }
}

void showFor(const ForNode& n, std::string& out) {
  out += "FOR ";
  if (n.flagLetter) {
    out += '/';
    out += n.flagLetter;
    out += ' ';
  }
  out += '%';
  out += n.v;
  out += " IN (" + n.set + ") DO ";
  show(n.body.get(), out);
}

void show(const Node* node, std::string& out) {
  // A null child adds nothing, so callers pass children on without a test.
  if (!node) return;
  switch (node->kind) {
    case NodeKind::Simple:
      showSimple(static_cast<const SimpleNode&>(*node), out);
      break;
    case NodeKind::Block:
      out += '(';
      show(static_cast<const BlockNode&>(*node).body.get(), out);
      out += ") ";
      break;
    case NodeKind::Seq:
      showSeq(static_cast<const SeqNode&>(*node), out);
      break;
    case NodeKind::Pipe: {
      bool first = true;
      for (const NodePtr& c : static_cast<const PipeNode&>(*node).cmds) {
        if (!first) out += " | ";
        first = false;
        show(c.get(), out);
      }
      break;
    }
    case NodeKind::If:
      showIf(static_cast<const IfNode&>(*node), out);
      break;
    case NodeKind::For:
      showFor(static_cast<const ForNode&>(*node), out);
      break;
  }
}

}  // namespace

std::string display(const Node* node) {
  std::string out;
  show(node, out);
  return out;
}

}  // namespace qorsh
