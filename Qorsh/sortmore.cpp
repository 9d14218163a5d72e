// SORT and MORE: the lines of files, or of standard input, sorted, or copied
// as they are.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Qorsh/builtins.h"
#include "Qorsh/fileops.h"
#include "Qorsh/inputs.h"
#include "Qorsh/linematch.h"
#include "Qorsh/lines.h"
#include "Qorsh/shell.h"
#include "Qorsh/switches.h"
#include "Qorsh/text.h"

namespace qorsh {

namespace {

// All of SORT's input in one block of memory. It grows with realloc, which
// moves a large block by remapping its pages instead of copying them.
class TextBlock {
 public:
  TextBlock() = default;
  ~TextBlock() { std::free(data_); }
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;

  std::string_view text() const { return {data_, size_}; }
  char* data() { return data_; }
  size_t size() const { return size_; }
  size_t room() const { return cap_ - size_; }
  char* end() { return data_ + size_; }
  void added(size_t n) { size_ += n; }
  void cut(size_t size) { size_ = size; }

  // Room for at least n more bytes; false when there is no memory for it.
  bool reserve(size_t n) {
    if (room() >= n) return true;
    size_t cap = std::max(size_ + n, cap_ + cap_ / 2);
    void* grown = std::realloc(data_, cap);
    if (!grown) return false;
    data_ = static_cast<char*>(grown);
    cap_ = cap;
    return true;
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0, cap_ = 0;
};

constexpr size_t kSortRead = 1 << 20;

// Appends one input, every line ended by "\n" and CR LF made LF. False when
// memory ran out (the input may then be cut short).
bool readWhole(Shell& sh, const TextInput& in, TextBlock& block) {
  size_t start = block.size();
  if (!in.hostPath.empty()) {
    if (auto info = sh.host.files->stat(in.hostPath); info && info->size > 0) {
      if (!block.reserve(static_cast<size_t>(info->size) + 1)) return false;
    }
  }
  while (!sh.interrupted->load(std::memory_order_relaxed)) {
    if (block.room() < kSortRead / 4 && !block.reserve(kSortRead)) return false;
    auto n = in.reader->read(block.end(), block.room());
    if (!n) {
      if (!n.error().is(harbex::ErrKind::Interrupted)) sh.errorln(n.error().message);
      break;
    }
    if (*n == 0) break;
    block.added(*n);
  }
  block.cut(start + dropCarriageReturns(block.data() + start, block.size() - start));
  if (block.size() > start && block.text().back() != '\n') {
    if (!block.reserve(1)) return false;
    *block.end() = '\n';
    block.added(1);
  }
  return true;
}

// One line of the block, with the first eight bytes of its lower-cased
// text, which settle most comparisons without touching the text.
struct SortLine {
  uint64_t key;
  uint64_t offset;
  uint64_t size;
};

// Sorts keeping equal lines in their order; a large input is sorted in two
// halves at once, then merged.
template <class Less>
void sortStably(std::vector<SortLine>& lines, Less less) {
  constexpr size_t kSplitFrom = 100000;
  if (lines.size() < kSplitFrom) {
    std::stable_sort(lines.begin(), lines.end(), less);
    return;
  }
  auto mid = lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2);
  std::thread second;
  try {
    second = std::thread([&] { std::stable_sort(mid, lines.end(), less); });
  } catch (const std::system_error&) {
  }
  std::stable_sort(lines.begin(), mid, less);
  if (second.joinable()) {
    second.join();
  } else {
    std::stable_sort(mid, lines.end(), less);
  }
  // Equal lines of the first half come first: the order stays stable.
  std::inplace_merge(lines.begin(), mid, lines.end(), less);
}

}  // namespace

void biSort(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "SORT"));
  const bool reverse = a.has("R");
  TextBlock block;
  bool enough = true;
  bool unread = false;
  forEachInput(sh, a.operands(), [&](const TextInput& in) {
    if (in.missing) {
      sh.errorln(kFileNotFound);
      unread = true;
      return true;
    }
    enough = readWhole(sh, in, block);
    return enough;
  });
  // Ctrl+C while the input was read: nothing is sorted or written.
  if (sh.interrupted->load()) return;
  std::vector<SortLine> lines;
  std::string_view text = block.text();
  if (enough) {
    try {
      lines.reserve(countLines(text));
      for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end - pos);
        lines.push_back({lowerPrefix(line), pos, line.size()});
        pos = end + 1;
      }
      auto view = [&text](const SortLine& l) { return text.substr(l.offset, l.size); };
      auto less = [&view](const SortLine& x, const SortLine& y) {
        if (x.key != y.key) return x.key < y.key;
        return compareLower(view(x), view(y)) < 0;
      };
      if (reverse) {
        sortStably(lines, [&less](const SortLine& x, const SortLine& y) { return less(y, x); });
      } else {
        sortStably(lines, less);
      }
    } catch (const std::bad_alloc&) {
      enough = false;
    }
  }
  if (!enough) {
    sh.errorln("Not enough memory to sort the input.");
    sh.errorlevel = 1;
    return;
  }
  LineOutput out(sh);
  for (const auto& l : lines) {
    out.line(text.substr(l.offset, l.size));
    if (out.failed()) return;
  }
  // An input that could not be read is a failure, whatever was sorted.
  if (unread) sh.errorlevel = 1;
}

void biMore(Shell& sh, std::string_view args) {
  SwitchArgs a(args, switchRules(sh, "MORE"));
  LineOutput out(sh);
  bool unread = false;
  forEachInput(sh, a.operands(), [&](const TextInput& in) {
    if (in.missing) {
      out.flush();
      sh.errorln("Cannot access file " + sh.fullPath(in.name));
      unread = true;
      return !out.failed();
    }
    bool more = forEachRun(sh, in, out, [&out](std::string_view run) {
      for (size_t pos = 0; pos < run.size();) {
        size_t end = run.find('\n', pos);
        out.line(run.substr(pos, end - pos));
        pos = end + 1;
      }
      return !out.failed();
    });
    if (more && in.name.empty()) out.add("\r\n");
    return more;
  });
  if (unread && !out.failed()) sh.errorlevel = 1;
}

}  // namespace qorsh
