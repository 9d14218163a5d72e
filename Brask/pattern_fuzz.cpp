// Fuzzes the translation of vi patterns: any text either gives the
// invalid-pattern error or a pattern whose matches lie inside the line, in
// order and without overlap, and whose searches and chunked scans agree
// with matching each line on its own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Brask/pattern.h"
#include "Brask/utf8.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the case rule; the rest is the pattern.
  bool ignoreCase = data[0] & 1;
  std::string_view pattern(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto p = brask::Pattern::compile(pattern, ignoreCase);
  if (!p) {
    check(p.error().message.rfind("E383: Invalid search string: ", 0) == 0);
    return 0;
  }
  static const std::vector<std::u32string> lines = {
      U"", U"abc", U"a.c (x) [y] {z} a+b? x$y ^*", U"\tTab\u00e9 caf\u00e9 \u4e2d\u6587 word is",
      U"xxx yyy 123 ABC abc", std::u32string(1, brask::kRawByteBase + 0x90) + U"raw",
  };
  brask::LineTree::Builder b;
  brask::LineId id = 0;
  for (const auto& l : lines) b.add(brask::Line::of(l), ++id);
  brask::LineTree tree = b.finish();
  std::vector<size_t> matching;
  for (size_t i = 0; i < lines.size(); ++i) {
    brask::Line line = brask::Line::of(lines[i]);
    std::int64_t prevEnd = 0;
    bool first = true;
    auto ms = p->matchesIn(line);
    for (const auto& m : ms) {
      check(m.start >= 0 && m.start <= m.end && m.end <= static_cast<std::int64_t>(line.size()));
      check(first || m.start >= prevEnd);
      prevEnd = m.end;
      first = false;
    }
    check(ms.empty() != p->matches(line));
    if (!ms.empty()) matching.push_back(i);
  }
  std::vector<size_t> scanned;
  p->scanLines(tree, 0, tree.size(), false, [&](size_t i, std::string_view) {
    scanned.push_back(i);
    return false;
  });
  check(scanned == matching);
  auto fwd = p->searchFwd(tree, 1, 0);
  auto back = p->searchBack(tree, 1, 0);
  check(fwd.has_value() == !matching.empty() && back.has_value() == !matching.empty());
  return 0;
}
