#include "Velmo/line.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "Velmo/cp437.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

constexpr int64_t kNoCol = std::numeric_limits<int64_t>::max();

LineRep* allocRep(size_t n, int charSize) {
  void* mem = ::operator new(sizeof(LineRep) + n * static_cast<size_t>(charSize));
  auto* r = new (mem) LineRep;
  r->charSize = static_cast<uint8_t>(charSize);
  r->size = n;
  return r;
}

int sizeFor(char32_t c) { return c <= 0xFF ? 1 : c <= 0xFFFF ? 2 : 4; }

// The storage size the characters of v need.
int neededSize(const LineView& v) {
  return v.visit([](const auto* p, size_t n) {
    int need = 1;
    for (size_t i = 0; i < n && need < 4; ++i) need = std::max(need, sizeFor(p[i]));
    return need;
  });
}

// Advances from `at` over the characters of p until index `stop`, or until
// the next character would reach past column `stopCol`.
template <class T>
ColPos walk(const T* p, size_t stop, ColPos at, int64_t stopCol, int64_t t) {
  size_t i = at.index;
  int64_t col = at.col;
  for (; i < stop; ++i) {
    int64_t w = charWidth(p[i], col, t);
    if (col + w > stopCol) break;
    col += w;
  }
  return {i, col};
}

// Scans the characters of a fresh line for its flags, width and (when it
// is long and not plain) checkpoints.
template <class T>
void scan(LineRep* r, const T* p, int64_t t) {
  size_t n = r->size;
  bool tabs = false;
  bool plain = true;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c == '\t') {
      tabs = true;
      plain = false;
    } else if (c > 0x10FF && runeWidth(c) != 1) {
      plain = false;
    }
  }
  r->tabStop = static_cast<int32_t>(t);
  r->flags = static_cast<uint8_t>((plain ? LineView::kPlain : 0) | (tabs ? LineView::kTabs : 0));
  if (plain) {
    r->width = n;
    return;
  }
  std::vector<Checkpoint> cps;
  bool keep = n > kLongLine;
  if (keep) cps.push_back({0, 0});
  int64_t col = 0;
  size_t last = 0;
  for (size_t i = 0; i < n; ++i) {
    if (keep && i - last >= kCheckpointStep) {
      cps.push_back({i, static_cast<uint64_t>(col)});
      last = i;
    }
    col += charWidth(p[i], col, t);
  }
  r->width = static_cast<uint64_t>(col);
  if (keep) {
    if (!r->ext) r->ext = new LineExt;
    r->ext->checkpoints = std::move(cps);
  }
}

void scanRep(LineRep* r, int64_t t) {
  LineView(r).visit([&](const auto* p, size_t) { scan(r, p, t); });
}

// The checkpoints of a whole line, when they were made for tab stop t.
const std::vector<Checkpoint>* repCheckpoints(const LineRep* r, int64_t t) {
  if (!r || !r->ext || r->ext->checkpoints.empty()) return nullptr;
  if ((r->flags & LineView::kTabs) && r->tabStop != t) return nullptr;
  return &r->ext->checkpoints;
}

template <class D>
void copyInto(D* dst, const LineView& v) {
  v.visit([&](const auto* src, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<D>(src[i]);
  });
}

// Width and checkpoints of a long, non-plain line made of pieces: the
// checkpoints of the first piece's line up to where the piece ends are
// kept; from where the last piece starts, once the columns there differ
// from those in its own line by a multiple of the tab stop (at once
// without tabs, else after the first tab), its line's checkpoints are
// taken over shifted. Only the stretch between is walked.
void buildLongCache(LineRep* r, std::initializer_list<LineView> pieces, int64_t t) {
  LineView rv(r);
  size_t n = r->size;
  std::vector<Checkpoint> cps;
  cps.push_back({0, 0});
  const LineView& first = *pieces.begin();
  if (first.offset() == 0) {
    if (const auto* src = repCheckpoints(first.rep(), t)) {
      for (const Checkpoint& cp : *src) {
        if (cp.index > first.size()) break;
        if (cp.index > 0) cps.push_back(cp);
      }
    }
  }
  ColPos at{cps.back().index, static_cast<int64_t>(cps.back().col)};
  size_t lastCp = at.index;
  auto step = [&](int64_t& srcCol, bool withSource) {
    if (at.index - lastCp >= kCheckpointStep) {
      cps.push_back({at.index, static_cast<uint64_t>(at.col)});
      lastCp = at.index;
    }
    char32_t c = rv[at.index];
    if (withSource) srcCol += charWidth(c, srcCol, t);
    at.col += charWidth(c, at.col, t);
    ++at.index;
  };
  int64_t unused = 0;
  auto walkUntil = [&](size_t stop) {
    while (at.index < stop) step(unused, false);
  };

  const LineView& last = *(pieces.end() - 1);
  const LineRep* src = last.rep();
  const auto* srcCps = repCheckpoints(src, t);
  size_t dst = n - last.size();
  bool suffix = srcCps && !last.empty() && last.offset() + last.size() == src->size &&
                dst >= at.index;
  if (!suffix) {
    walkUntil(n);
    r->width = static_cast<uint64_t>(at.col);
  } else {
    walkUntil(dst);
    int64_t srcCol = LineView(src).indexCol(last.offset(), t);
    bool srcTabs = src->flags & LineView::kTabs;
    while (at.index < n && srcTabs && (at.col - srcCol) % t != 0) step(srcCol, true);
    if (at.index == n) {
      r->width = static_cast<uint64_t>(at.col);
    } else {
      int64_t shift = at.col - srcCol;
      size_t s = at.index - dst + last.offset();
      for (const Checkpoint& cp : *srcCps) {
        if (cp.index <= s) continue;
        cps.push_back({cp.index - last.offset() + dst, static_cast<uint64_t>(cp.col + shift)});
      }
      r->width = static_cast<uint64_t>(static_cast<int64_t>(src->width) + shift);
    }
  }
  r->ext = new LineExt;
  r->ext->checkpoints = std::move(cps);
}

}  // namespace

// LineRep

size_t LineRep::bytes() const {
  size_t b = sizeof(LineRep);
  if (!(ext && ext->external)) b += size * charSize;
  if (ext) b += sizeof(LineExt) + ext->checkpoints.capacity() * sizeof(Checkpoint);
  return b;
}

void retainLine(const LineRep* rep) { rep->refs.fetch_add(1, std::memory_order_relaxed); }

void releaseLine(const LineRep* rep) {
  if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  auto* r = const_cast<LineRep*>(rep);
  delete r->ext;
  r->~LineRep();
  ::operator delete(static_cast<void*>(r));
}

// LineView

LineView::LineView(std::u32string_view text)
    : data_(text.data()), size_(text.size()), charSize_(4), flags_(kPlain) {
  for (char32_t c : text) {
    if (c == '\t') {
      flags_ = kTabs;
      break;
    }
    if (c > 0x10FF && runeWidth(c) != 1) flags_ &= static_cast<uint8_t>(~kPlain);
  }
}

LineView::LineView(const LineRep* rep)
    : data_(rep->chars()),
      size_(rep->size),
      charSize_(rep->charSize),
      flags_(rep->flags),
      rep_(rep) {}

LineView LineView::ascii(const char* p, size_t n, bool tabs) {
  LineView v;
  v.data_ = p;
  v.size_ = n;
  v.flags_ = tabs ? kTabs : kPlain;
  return v;
}

LineView LineView::sub(size_t from, size_t to) const {
  to = std::min(to, size_);
  from = std::min(from, to);
  LineView v = *this;
  v.data_ = static_cast<const char*>(data_) + from * charSize_;
  v.size_ = to - from;
  v.offset_ = offset_ + from;
  return v;
}

const std::vector<Checkpoint>* LineView::checkpoints(int64_t tabStop) const {
  if (!rep_ || offset_ != 0 || size_ != rep_->size) return nullptr;
  return repCheckpoints(rep_, effectiveTabStop(tabStop));
}

ColPos LineView::walkTo(ColPos from, size_t index, int64_t col, int64_t tabStop) const {
  int64_t t = effectiveTabStop(tabStop);
  return visit([&](const auto* p, size_t n) { return walk(p, std::min(index, n), from, col, t); });
}

int64_t LineView::width(int64_t tabStop) const {
  if (plain()) return static_cast<int64_t>(size_);
  if (rep_ && offset_ == 0 && size_ == rep_->size &&
      (!(rep_->flags & kTabs) || rep_->tabStop == effectiveTabStop(tabStop))) {
    return static_cast<int64_t>(rep_->width);
  }
  return indexCol(size_, tabStop);
}

int64_t LineView::indexCol(size_t i, int64_t tabStop) const {
  i = std::min(i, size_);
  if (plain()) return static_cast<int64_t>(i);
  ColPos from;
  if (const auto* cps = checkpoints(tabStop)) {
    auto it = std::upper_bound(cps->begin(), cps->end(), i,
                               [](size_t v, const Checkpoint& cp) { return v < cp.index; });
    --it;
    from = {it->index, static_cast<int64_t>(it->col)};
  }
  return walkTo(from, i, kNoCol, tabStop).col;
}

ColPos LineView::colIndex(int64_t col, int64_t tabStop) const {
  if (col <= 0) return {};
  if (plain()) {
    size_t i = std::min(static_cast<size_t>(col), size_);
    return {i, static_cast<int64_t>(i)};
  }
  ColPos from;
  if (const auto* cps = checkpoints(tabStop)) {
    auto it = std::upper_bound(cps->begin(), cps->end(), col, [](int64_t v, const Checkpoint& cp) {
      return v < static_cast<int64_t>(cp.col);
    });
    --it;
    from = {it->index, static_cast<int64_t>(it->col)};
  }
  return walkTo(from, size_, col, tabStop);
}

std::u32string LineView::str() const {
  std::u32string s(size_, U'\0');
  copyInto(s.data(), *this);
  return s;
}

std::string LineView::utf8() const {
  std::string s;
  s.reserve(size_);
  visit([&](const auto* p, size_t n) {
    for (size_t i = 0; i < n; ++i) appendUtf8(s, p[i]);
  });
  return s;
}

// Making lines

Line concat(std::initializer_list<LineView> pieces, int64_t tabStop) {
  int64_t t = effectiveTabStop(tabStop);
  size_t n = 0;
  int cs = 1;
  bool plain = true;
  bool tabs = false;
  for (const LineView& p : pieces) {
    n += p.size();
    int need = p.charSize();
    // Stored lines keep their size when long; loose characters are
    // looked at, so a long pasted text of ASCII takes a byte each.
    if (need > cs && (p.size() <= kLongLine || !p.rep())) need = neededSize(p);
    cs = std::max(cs, need);
    plain = plain && p.plain();
    tabs = tabs || p.mayHaveTabs();
  }
  LineRep* r = allocRep(n, cs);
  size_t at = 0;
  for (const LineView& p : pieces) {
    void* dst = reinterpret_cast<char*>(r + 1) + at * static_cast<size_t>(cs);
    if (p.charSize() == cs) {
      if (p.size()) std::memcpy(dst, p.data(), p.size() * static_cast<size_t>(cs));
    } else if (cs == 1) {
      copyInto(static_cast<unsigned char*>(dst), p);
    } else if (cs == 2) {
      copyInto(static_cast<char16_t*>(dst), p);
    } else {
      copyInto(static_cast<char32_t*>(dst), p);
    }
    at += p.size();
  }
  if (n <= kLongLine) {
    scanRep(r, t);
  } else if (plain) {
    r->flags = LineView::kPlain;
    r->width = n;
    r->tabStop = static_cast<int32_t>(t);
  } else {
    r->flags = tabs ? LineView::kTabs : 0;
    r->tabStop = static_cast<int32_t>(t);
    buildLongCache(r, pieces, t);
  }
  return Line::adopt(r);
}

namespace {

// Decodes one character of valid UTF-8 at p, advancing p.
char32_t decodeValid(const unsigned char*& p) {
  unsigned char b = *p++;
  if (b < 0x80) return b;
  if (b < 0xE0) {
    char32_t c = (b & 0x1Fu) << 6 | (p[0] & 0x3Fu);
    p += 1;
    return c;
  }
  if (b < 0xF0) {
    char32_t c = (b & 0x0Fu) << 12 | (p[0] & 0x3Fu) << 6 | (p[1] & 0x3Fu);
    p += 2;
    return c;
  }
  char32_t c = (b & 0x07u) << 18 | (p[0] & 0x3Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  p += 3;
  return c;
}

template <class D>
void fillUtf8(D* dst, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) *dst++ = static_cast<D>(decodeValid(p));
}

}  // namespace

Line lineFromUtf8(std::string_view text, int64_t tabStop) {
  size_t n = 0;
  char32_t widest = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    widest = std::max(widest, decodeValid(p));
    ++n;
  }
  LineRep* r = allocRep(n, sizeFor(widest));
  void* dst = r + 1;
  switch (r->charSize) {
    case 1: fillUtf8(static_cast<unsigned char*>(dst), text); break;
    case 2: fillUtf8(static_cast<char16_t*>(dst), text); break;
    default: fillUtf8(static_cast<char32_t*>(dst), text); break;
  }
  scanRep(r, effectiveTabStop(tabStop));
  return Line::adopt(r);
}

Line lineFromCp437(std::string_view bytes, int64_t tabStop) {
  char32_t widest = 0;
  for (char b : bytes) widest = std::max(widest, cp437Char(static_cast<unsigned char>(b)));
  LineRep* r = allocRep(bytes.size(), sizeFor(widest));
  void* dst = r + 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char32_t c = cp437Char(static_cast<unsigned char>(bytes[i]));
    if (r->charSize == 1) {
      static_cast<unsigned char*>(dst)[i] = static_cast<unsigned char>(c);
    } else {
      static_cast<char16_t*>(dst)[i] = static_cast<char16_t>(c);
    }
  }
  scanRep(r, effectiveTabStop(tabStop));
  return Line::adopt(r);
}

Line externalLine(BlockPtr block, const char* p, size_t n, int64_t tabStop) {
  LineRep* r = allocRep(0, 1);
  r->size = n;
  r->ext = new LineExt;
  r->ext->block = std::move(block);
  r->ext->external = p;
  if (std::memchr(p, '\t', n) == nullptr) {
    r->flags = LineView::kPlain;
    r->width = n;
    r->tabStop = static_cast<int32_t>(effectiveTabStop(tabStop));
  } else {
    scanRep(r, effectiveTabStop(tabStop));
  }
  return Line::adopt(r);
}

char32_t nextUtf8(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t len = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kNotUtf8;
  }
  unsigned char lo = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
  unsigned char hi = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
  char32_t c = len == 1 ? b : (b & (0xFFu >> (len + 1)));
  for (size_t k = 1; k < len; ++k) {
    auto t = static_cast<unsigned char>(s[i + k]);
    if ((k == 1 && (t < lo || t > hi)) || (t & 0xC0) != 0x80) {
      ++i;
      return kNotUtf8;
    }
    c = c << 6 | (t & 0x3Fu);
  }
  i += len;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace velmo
