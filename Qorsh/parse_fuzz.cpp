// Fuzz target: the command-line parser. The first line of the input is the
// line parsed; the later lines are what the continuation source hands out
// when a block spans lines. Then the whole input is parsed as one line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Qorsh/parse.h"

namespace {

// Walks the tree, touching every node, so that a dangling or half-built
// node shows up under the address sanitizer.
size_t walk(const qorsh::Node* n, int depth) {
  using namespace qorsh;
  if (!n || depth > 100000) return 0;
  size_t count = 1;
  switch (n->kind) {
    case NodeKind::Simple: {
      auto* s = static_cast<const SimpleNode*>(n);
      count += s->text.size() + s->redirs.size();
      for (const auto& r : s->redirs) count += r.target.size() + opText(r.op).size() + r.fd;
      break;
    }
    case NodeKind::Block: {
      auto* b = static_cast<const BlockNode*>(n);
      count += walk(b->body.get(), depth + 1) + b->redirs.size();
      break;
    }
    case NodeKind::Seq: {
      // Long chains lean to the left; walk them without deep recursion.
      const Node* cur = n;
      while (cur && cur->kind == NodeKind::Seq) {
        auto* s = static_cast<const SeqNode*>(cur);
        count += opText(s->op).size() + walk(s->right.get(), depth + 1);
        cur = s->left.get();
      }
      count += walk(cur, depth + 1);
      break;
    }
    case NodeKind::Pipe: {
      auto* p = static_cast<const PipeNode*>(n);
      for (const auto& c : p->cmds) count += walk(c.get(), depth + 1);
      break;
    }
    case NodeKind::If: {
      auto* i = static_cast<const IfNode*>(n);
      count += kindText(i->kind).size() + i->a.size() + i->b.size();
      count += walk(i->then.get(), depth + 1) + walk(i->els.get(), depth + 1);
      break;
    }
    case NodeKind::For: {
      auto* f = static_cast<const ForNode*>(n);
      count += static_cast<size_t>(f->flag) + f->root.size() + f->options.size() + f->set.size();
      count += walk(f->body.get(), depth + 1);
      break;
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= input.size()) {
    size_t nl = input.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(input.substr(start));
      break;
    }
    lines.push_back(input.substr(start, nl - start));
    start = nl + 1;
  }
  size_t next = 1;
  qorsh::MoreLines more = [&]() -> std::optional<std::string> {
    if (next >= lines.size()) return std::nullopt;
    return std::string(lines[next++]);
  };
  qorsh::ParseResult r = qorsh::parseLine(lines[0], more);
  if (r.error) {
    std::string msg = r.error->message();
    if (msg.empty()) __builtin_trap();
  }
  volatile size_t sink = walk(r.node.get(), 0);
  (void)sink;
  // The same line again without a continuation source.
  qorsh::ParseResult alone = qorsh::parseLine(lines[0]);
  sink = walk(alone.node.get(), 0);
  // The whole input as one line: line feeds inside a line, as expansions
  // and lines joined after a caret give them.
  next = 1;
  qorsh::ParseResult whole = qorsh::parseLine(input, more);
  sink = walk(whole.node.get(), 0);
  return 0;
}
