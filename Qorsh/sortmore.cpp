// SORT and MORE: the lines of files, or of standard input, sorted, or copied
// as they are.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Harbex/parallel.h"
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

// How many of a's lines are among the first k of a and b merged, a's lines
// first among equal ones.
template <class Less>
size_t splitPoint(const SortLine* a, size_t na, const SortLine* b, size_t nb, size_t k, const Less& less) {
  size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
  while (lo < hi) {
    size_t i = lo + (hi - lo) / 2, j = k - i;
    if (less(b[j - 1], a[i])) {
      hi = i;
    } else {
      lo = i + 1;
    }
  }
  return lo;
}

// The lines of text in the order less gives them, equal lines in their
// order. A large input is cut at line ends into one part per core; each part
// is read into lines and sorted on its own thread, then neighbouring parts
// are merged pairwise, every round of merges shared out among the threads
// again. The lines go twice in memory at most (24 bytes each), besides the
// text.
template <class Less>
std::vector<SortLine> sortLines(std::string_view text, const Less& less) {
  constexpr size_t kBytesPerPart = 4 << 20;
  size_t parts = std::clamp<size_t>(text.size() / kBytesPerPart, 1, harbex::coreCount());
  // Part p is the text from cut[p] to cut[p + 1], whole lines.
  std::vector<size_t> cut(parts + 1, text.size());
  cut[0] = 0;
  for (size_t p = 1; p < parts; ++p) {
    size_t at = std::max(cut[p - 1], text.size() / parts * p);
    size_t nl = text.find('\n', at);
    cut[p] = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  std::vector<size_t> first(parts + 1, 0);
  harbex::inParallel(parts,
                     [&](size_t p) { first[p + 1] = countLines(text.substr(cut[p], cut[p + 1] - cut[p])); });
  for (size_t p = 0; p < parts; ++p) first[p + 1] += first[p];
  std::vector<SortLine> lines(first[parts]);
  harbex::inParallel(parts, [&](size_t p) {
    SortLine* out = lines.data() + first[p];
    for (size_t pos = cut[p]; pos < cut[p + 1];) {
      size_t end = text.find('\n', pos);
      std::string_view line = text.substr(pos, end - pos);
      *out++ = {lowerPrefix(line), pos, line.size()};
      pos = end + 1;
    }
    std::stable_sort(lines.begin() + static_cast<std::ptrdiff_t>(first[p]),
                     lines.begin() + static_cast<std::ptrdiff_t>(first[p + 1]), less);
  });
  if (parts == 1) return lines;
  std::vector<SortLine> merged(lines.size());
  const size_t n = lines.size();
  while (first.size() > 2) {
    // Parts 2m and 2m + 1 become one; thread t writes the merged lines from
    // n * t / parts on.
    const size_t count = first.size() - 1;
    harbex::inParallel(parts, [&](size_t t) {
      size_t lo = n * t / parts, hi = n * (t + 1) / parts;
      for (size_t m = 0; m < count; m += 2) {
        size_t begin = first[m], mid = first[m + 1], end = m + 1 < count ? first[m + 2] : mid;
        size_t from = std::max(lo, begin), to = std::min(hi, end);
        if (from >= to) continue;
        const SortLine* a = lines.data() + begin;
        const SortLine* b = lines.data() + mid;
        size_t na = mid - begin, nb = end - mid;
        size_t i0 = splitPoint(a, na, b, nb, from - begin, less);
        size_t i1 = splitPoint(a, na, b, nb, to - begin, less);
        std::merge(a + i0, a + i1, b + (from - begin - i0), b + (to - begin - i1), merged.data() + from, less);
      }
    });
    std::vector<size_t> joined;
    for (size_t m = 0; m < count; m += 2) joined.push_back(first[m]);
    joined.push_back(n);
    first = std::move(joined);
    lines.swap(merged);
  }
  return lines;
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
      auto view = [&text](const SortLine& l) { return text.substr(l.offset, l.size); };
      auto less = [&view](const SortLine& x, const SortLine& y) {
        if (x.key != y.key) return x.key < y.key;
        return compareLower(view(x), view(y)) < 0;
      };
      if (reverse) {
        lines = sortLines(text, [&less](const SortLine& x, const SortLine& y) { return less(y, x); });
      } else {
        lines = sortLines(text, less);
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
  // The lines lie all over the text: a batch of them at a time is copied
  // out on every core, each part into its own piece, and the pieces are
  // written in order. Each line's bytes are asked for a few lines ahead, so
  // that copying them does not wait on memory.
  constexpr size_t kAhead = 16, kLinesPerPiece = 1 << 14;
  auto copyOut = [&](size_t from, size_t to, char* out) {
    for (size_t i = from; i < to; ++i) {
      if (i + kAhead < to) __builtin_prefetch(text.data() + lines[i + kAhead].offset);
      std::memcpy(out, text.data() + lines[i].offset, lines[i].size);
      out += lines[i].size;
      *out++ = '\r';
      *out++ = '\n';
    }
  };
  const size_t parts = lines.size() >= 2 * kLinesPerPiece ? harbex::coreCount() : 1;
  std::vector<std::string> pieces(parts);
  std::vector<size_t> bounds(parts + 1);
  for (size_t at = 0; at < lines.size();) {
    size_t end = std::min(lines.size(), at + parts * kLinesPerPiece);
    try {
      for (size_t p = 0; p <= parts; ++p) bounds[p] = at + (end - at) * p / parts;
      for (size_t p = 0; p < parts; ++p) {
        size_t bytes = 0;
        for (size_t i = bounds[p]; i < bounds[p + 1]; ++i) bytes += lines[i].size + 2;
        pieces[p].resize(bytes);
      }
    } catch (const std::bad_alloc&) {
      sh.errorln("Not enough memory to sort the input.");
      sh.errorlevel = 1;
      return;
    }
    harbex::inParallel(parts, [&](size_t p) { copyOut(bounds[p], bounds[p + 1], pieces[p].data()); });
    for (const auto& piece : pieces)
      if (!piece.empty() && !sh.write(1, piece)) return;
    at = end;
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
