/*
 * Holds lines of text in reference-counted blocks and makes new lines from views of old ones,
 * UTF-8, code page 437 or outside memory. A flat line is one run of characters of 1, 2 or 4 bytes
 * each, stored behind its header or in a shared block; a long line is a list of flat segments with
 * tables of where each begins, in characters and in columns. Widths are worked out when a line is
 * made, for one tab stop, so that a later search by column or index can pick a segment by binary
 * search and walk that one alone. The public functions pass the tab stop through effectiveTabStop;
 * the helpers expect the result.
 */
#include "Velmo/line.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "Harbex/unicode.h"
#include "Velmo/cp437.h"
#include "Velmo/width.h"

namespace velmo {

namespace {

// Given to walk as a column limit that no line reaches, so that the index alone ends the walk.
constexpr int64_t kNoCol = std::numeric_limits<int64_t>::max();

// One allocation holds the header and, right behind it, room for n characters, which the caller
// still has to fill. As the memory comes from operator new, releaseLine runs the destructor and
// frees it by hand.
LineRep* allocRep(size_t n, int charSize) {
  void* mem = ::operator new(sizeof(LineRep) + n * static_cast<size_t>(charSize));
  auto* r = new (mem) LineRep;
  r->charSize = static_cast<uint8_t>(charSize);
  r->size = n;
  return r;
}

char* inlineChars(LineRep* r) { return reinterpret_cast<char*>(r + 1); }

// One byte reaches to 0xFF, not just to the end of ASCII: 0xE9 takes 1 byte, 0x20AC 2 and 0x1F600
// 4.
int sizeFor(char32_t c) { return c <= 0xFF ? 1 : c <= 0xFFFF ? 2 : 4; }

// The storage size the characters of v need.
int neededSize(const LineView& v) {
  int need = 1;
  // A false result ends the runs early: once a character needs 4 bytes, the rest cannot change the
  // answer.
  v.runs([&](const auto* p, size_t n) {
    for (size_t i = 0; i < n && need < 4; ++i) need = std::max(need, sizeFor(p[i]));
    return need < 4;
  });
  return need;
}

// Fills in a flat line's flags, width and lead from its characters.
template <class T>
void scan(LineRep* r, const T* p, int64_t t) {
  size_t n = r->size;
  bool tabs = false;
  bool plain = true;
  int64_t col = 0;
  int64_t lead = -1;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    // A plain line has one column for each character, so its width is its length. A tab or a
    // character of another width ends that; below 0x300 everything but the tab counts as one
    // column.
    if (c == '\t') {
      if (!tabs) lead = col;
      tabs = true;
      plain = false;
    } else if (c >= 0x300 && runeWidth(c) != 1) {
      plain = false;
    }
    // A tab's width depends on the column it starts at. With "ab" Tab "c" and a tab stop of 8,
    // lead is 2, the tab reaches 8 and the width is 9.
    col += charWidth(c, col, t);
  }
  // With tabs in the line, the width holds for this tab stop alone; readers compare it before they
  // use the width.
  r->tabStop = static_cast<int32_t>(t);
  r->flags = static_cast<uint8_t>((plain ? LineRep::kPlain : 0) | (tabs ? LineRep::kTabs : 0));
  r->width = static_cast<uint64_t>(col);
  r->lead = static_cast<uint64_t>(tabs ? lead : col);
}

void scanFlat(LineRep* r, int64_t t) {
  LineView(r).runs([&](const auto* p, size_t) { scan(r, p, t); });
}

// The column after a flat segment that starts at column start.
uint64_t segmentEnd(const LineRep* seg, uint64_t start, int64_t t) {
  if (!(seg->flags & LineRep::kTabs)) return start + seg->width;
  uint64_t lead = seg->lead, width = seg->width;
  // The stored width was measured for another tab stop. The segment may be shared, so the new
  // measure goes into a temporary header; lead can stay, as no tab stands before it.
  if (seg->tabStop != t) {
    LineRep other;
    other.size = seg->size;
    LineView(seg).runs([&](const auto* p, size_t) { scan(&other, p, t); });
    width = other.width;
  }
  uint64_t ut = static_cast<uint64_t>(t);
  // The first tab brings the text back to a tab stop, and what follows is as wide as in a segment
  // that starts at column 0. With lead 2, width 9 and tab stop 8, a start at column 7 gives stop
  // 16 and stop0 8, so the end is 16 + (9 - 8) = 17.
  uint64_t stop = ((start + lead) / ut + 1) * ut;
  uint64_t stop0 = (lead / ut + 1) * ut;
  return stop + (width - stop0);
}

// A segmented line of the given flat segments.
Line segmentedLine(std::vector<Line> segs, int64_t t) {
  // This header holds no characters of its own: they are in the segments, and its size is set
  // after the loop.
  LineRep* r = allocRep(0, 1);
  r->ext = new LineExt;
  LineExt& ext = *r->ext;
  // Both tables get one entry more than there are segments. The last holds the totals, so starts[s
  // + 1] is the end of segment s; the searches leave it out with end() - 1.
  ext.starts.reserve(segs.size() + 1);
  ext.cols.reserve(segs.size() + 1);
  uint64_t at = 0, col = 0;
  bool plain = true, tabs = false, sawTab = false;
  uint64_t lead = 0;
  for (const Line& s : segs) {
    const LineRep* sr = s.rep();
    ext.starts.push_back(at);
    ext.cols.push_back(col);
    // The line reports the widest storage found among its segments, though each segment keeps its
    // own.
    r->charSize = std::max(r->charSize, sr->charSize);
    plain = plain && (sr->flags & LineRep::kPlain);
    if ((sr->flags & LineRep::kTabs) && !sawTab) {
      // What stands before the first tab is as wide at any tab stop.
      sawTab = true;
      lead = col + sr->lead;
    }
    tabs = tabs || (sr->flags & LineRep::kTabs);
    at += sr->size;
    col = segmentEnd(sr, col, t);
  }
  ext.starts.push_back(at);
  ext.cols.push_back(col);
  ext.segs = std::move(segs);
  r->size = at;
  r->width = col;
  r->lead = sawTab ? lead : col;
  r->tabStop = static_cast<int32_t>(t);
  r->flags = static_cast<uint8_t>(LineRep::kSegmented | (plain ? LineRep::kPlain : 0) |
                                  (tabs ? LineRep::kTabs : 0));
  return Line::adopt(r);
}

template <class D>
void copyInto(D* dst, const LineView& v) {
  // dst moves on from run to run, so the pieces of a segmented line land one behind the other. The
  // cast drops high bits: D must be wide enough for the characters of v.
  v.runs([&](const auto* src, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<D>(src[i]);
    dst += n;
  });
}

// A flat line of the pieces (together at most kFlatMax characters, or any
// length when the caller wants one piece).
Line flatConcat(std::span<const LineView> pieces, int64_t t) {
  size_t n = 0;
  int cs = 1;
  for (const LineView& p : pieces) {
    n += p.size();
    int need = p.charSize();
    // Stored lines keep their size when long; loose characters are
    // looked at, so a long pasted text of ASCII takes a byte each.
    if (need > cs && (p.size() <= kFlatMax || !p.rep())) need = neededSize(p);
    cs = std::max(cs, need);
  }
  LineRep* r = allocRep(n, cs);
  size_t at = 0;
  for (const LineView& p : pieces) {
    char* dst = inlineChars(r) + at * static_cast<size_t>(cs);
    switch (cs) {
      case 1: copyInto(reinterpret_cast<unsigned char*>(dst), p); break;
      case 2: copyInto(reinterpret_cast<char16_t*>(dst), p); break;
      default: copyInto(reinterpret_cast<char32_t*>(dst), p); break;
    }
    at += p.size();
  }
  // The scan reads the characters back, so it has to come after the last copy.
  scanFlat(r, t);
  return Line::adopt(r);
}

// Builds the segments of a long line: whole segments of the pieces' lines
// are taken over; the loose stretches between them are gathered into new
// segments, and a short one joins its neighbour.
class SegmentBuilder {
 public:
  explicit SegmentBuilder(int64_t t) : t_(t) {}

  void add(const LineView& p) {
    if (p.empty()) return;
    if (!p.segmented()) {
      loose(p);
      return;
    }
    const LineExt& ext = *p.rep()->ext;
    // Positions in the whole line, as the starts table counts them. With starts 0, 100 and the
    // total 250, a view from 50 to 120 begins in segment 0 and takes 50 to 100 of it, then 0 to 20
    // of segment 1.
    size_t from = p.offset(), to = p.offset() + p.size();
    size_t s = static_cast<size_t>(
        std::upper_bound(ext.starts.begin(), ext.starts.end() - 1, from) - ext.starts.begin() - 1);
    for (; s < ext.segs.size() && ext.starts[s] < to; ++s) {
      size_t a = std::max<uint64_t>(from, ext.starts[s]) - ext.starts[s];
      size_t b = std::min<uint64_t>(to, ext.starts[s + 1]) - ext.starts[s];
      // Just a segment wanted from end to end can be taken over; a part of one goes to the loose
      // stretches.
      if (a == 0 && b == ext.segs[s].size()) {
        whole(ext.segs[s]);
      } else {
        loose(ext.segs[s].view().sub(a, b));
      }
    }
  }

  Line finish() {
    flush();
    return segmentedLine(std::move(out_), t_);
  }

 private:
  void loose(const LineView& v) {
    // The views point into the text of the pieces, which therefore has to live until flush has
    // copied it. p_ is kept equal to the total length of the pending views.
    pending_.push_back(v);
    p_ += v.size();
  }

  void whole(const Line& seg) {
    // The pending text stands before this segment, so it must be written out first, or together
    // with it if both fit into one.
    if (p_ > 0) {
      if (p_ + seg.size() <= kFlatMax) {
        loose(seg.view());
        flush();
        return;
      }
      flush();
    }
    if (!joinLast(seg.view(), seg.size())) out_.push_back(seg);
  }

  // Makes the last segment hold v too when it is short and both fit.
  bool joinLast(const LineView& v, size_t n) {
    if (out_.empty() || out_.back().size() >= kSegMin || out_.back().size() + n > kFlatMax) {
      return false;
    }
    // A new flat line is made instead of changing the old one, which other lines may hold. The old
    // segment is replaced once flatConcat has finished reading it.
    LineView both[] = {out_.back().view(), v};
    out_.back() = flatConcat(both, t_);
    return true;
  }

  void flush() {
    while (p_ > 0) {
      // All that is pending goes into one segment if it fits; otherwise pieces of kSegTarget are
      // cut off until the rest does.
      size_t take = p_ <= kFlatMax ? p_ : kSegTarget;
      std::vector<LineView> vs;
      size_t got = 0;
      while (got < take) {
        LineView& front = pending_.front();
        size_t k = std::min(front.size(), take - got);
        // Taken before the front view is erased or shortened below, as front is a reference into
        // pending_.
        vs.push_back(front.sub(0, k));
        got += k;
        if (k == front.size()) {
          pending_.erase(pending_.begin());
        } else {
          front = front.sub(k);
        }
      }
      p_ -= take;
      // The rule of joinLast again: a short last segment is rebuilt with the new text behind it,
      // which is why its view goes first.
      if (!out_.empty() && out_.back().size() < kSegMin && out_.back().size() + take <= kFlatMax) {
        vs.insert(vs.begin(), out_.back().view());
        out_.back() = flatConcat(vs, t_);
      } else {
        out_.push_back(flatConcat(vs, t_));
      }
    }
  }

  int64_t t_;
  std::vector<Line> out_;
  std::vector<LineView> pending_;
  size_t p_ = 0;
};

Line concatViews(std::span<const LineView> pieces, int64_t t) {
  size_t n = 0;
  for (const LineView& p : pieces) n += p.size();
  if (n <= kFlatMax) return flatConcat(pieces, t);
  SegmentBuilder b(t);
  for (const LineView& p : pieces) b.add(p);
  return b.finish();
}

}  // namespace

// LineRep

const void* LineRep::chars() const {
  // Outside text is read where it lies; otherwise the characters begin right behind this header,
  // where inlineChars writes them.
  if (ext && ext->external) return ext->external;
  return this + 1;
}

// Counts this header and its tables. Outside characters and the segments' own headers are left
// out.
size_t LineRep::bytes() const {
  size_t b = sizeof(LineRep);
  if (!(flags & kSegmented) && !(ext && ext->external)) b += size * charSize;
  if (ext) {
    b += sizeof(LineExt) + ext->segs.capacity() * sizeof(Line) +
         (ext->starts.capacity() + ext->cols.capacity()) * sizeof(uint64_t);
  }
  return b;
}

// The caller already holds a reference, so the line cannot vanish meanwhile and the count needs no
// ordering.
void retainLine(const LineRep* rep) { rep->refs.fetch_add(1, std::memory_order_relaxed); }

void releaseLine(const LineRep* rep) {
  // fetch_sub gives the count before the change, so 1 means that this was the last reference. The
  // ordering makes what other threads did with the line visible before it is destroyed.
  if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  auto* r = const_cast<LineRep*>(rep);
  delete r->ext;
  r->~LineRep();
  ::operator delete(static_cast<void*>(r));
}

// LineView

LineView::LineView(std::u32string_view text)
    : data_(text.data()), size_(text.size()), charSize_(4), flags_(LineRep::kPlain) {
  for (char32_t c : text) {
    if (c == '\t') {
      // A tab rules out plain whatever follows, so the search can end here.
      flags_ = LineRep::kTabs;
      break;
    }
    if (c >= 0x300 && runeWidth(c) != 1) flags_ &= static_cast<uint8_t>(~LineRep::kPlain);
  }
}

LineView::LineView(const LineRep* rep)
    : data_(rep->flags & LineRep::kSegmented ? nullptr : rep->chars()),
      size_(rep->size),
      charSize_(rep->charSize),
      flags_(rep->flags),
      rep_(rep) {}

// The caller vouches for the text: nothing is scanned, and without tabs each byte counts as one
// column.
LineView LineView::ascii(const char* p, size_t n, bool tabs) {
  LineView v;
  v.data_ = p;
  v.size_ = n;
  v.flags_ = tabs ? LineRep::kTabs : LineRep::kPlain;
  return v;
}

LineView LineView::sub(size_t from, size_t to) const {
  // to is limited first and from by it, so a range beyond the end or the wrong way round gives an
  // empty view and no negative size.
  to = std::min(to, size_);
  from = std::min(from, to);
  LineView v = *this;
  if (!segmented()) v.data_ = static_cast<const char*>(data_) + from * charSize_;
  v.size_ = to - from;
  // The flags stay those of the whole view. A part without the tab is then still not plain, which
  // costs a walk but gives the right width.
  v.offset_ = offset_ + from;
  return v;
}

char32_t LineView::segmentedAt(size_t i) const {
  const LineExt& ext = *rep_->ext;
  // A view may begin inside the line, while the table counts from the line's own start.
  size_t g = offset_ + i;
  size_t s = static_cast<size_t>(
      std::upper_bound(ext.starts.begin(), ext.starts.end() - 1, g) - ext.starts.begin() - 1);
  return ext.segs[s].view()[g - ext.starts[s]];
}

// The tables fit just a view of the whole line, and with tabs in it just the tab stop they were
// made for.
bool LineView::indexedFor(int64_t tabStop) const {
  return segmented() && offset_ == 0 && size_ == rep_->size &&
         (!(rep_->flags & LineRep::kTabs) || rep_->tabStop == effectiveTabStop(tabStop));
}

// Advances from `from` until character index, or until the next character
// would reach past column col.
ColPos LineView::walk(ColPos from, size_t index, int64_t col, int64_t tabStop) const {
  int64_t t = effectiveTabStop(tabStop);
  ColPos at = from;
  index = std::min(index, size_);
  sub(from.index, index).runs([&](const auto* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      int64_t w = charWidth(p[i], at.col, t);
      // Stops before the character that covers col: in "a" Tab "b" with a tab stop of 8, column 5
      // lies inside the tab, so the result is index 1, column 1.
      if (at.col + w > col) return false;
      at.col += w;
      ++at.index;
    }
    return true;
  });
  return at;
}

int64_t LineView::width(int64_t tabStop) const {
  if (plain()) return static_cast<int64_t>(size_);
  // The stored width serves flat lines as well, on the same terms as the tables.
  if (rep_ && offset_ == 0 && size_ == rep_->size &&
      (!(rep_->flags & LineRep::kTabs) || rep_->tabStop == effectiveTabStop(tabStop))) {
    return static_cast<int64_t>(rep_->width);
  }
  return walk({}, size_, kNoCol, tabStop).col;
}

int64_t LineView::indexCol(size_t i, int64_t tabStop) const {
  i = std::min(i, size_);
  if (plain()) return static_cast<int64_t>(i);
  if (!indexedFor(tabStop)) return walk({}, i, kNoCol, tabStop).col;
  const LineExt& ext = *rep_->ext;
  size_t s = static_cast<size_t>(
      std::upper_bound(ext.starts.begin(), ext.starts.end() - 1, i) - ext.starts.begin() - 1);
  if (s >= ext.segs.size()) return static_cast<int64_t>(rep_->width);
  // Starts at the segment's first character with its known column, so at most one segment is
  // walked.
  ColPos from{ext.starts[s], static_cast<int64_t>(ext.cols[s])};
  return walk(from, i, kNoCol, tabStop).col;
}

ColPos LineView::colIndex(int64_t col, int64_t tabStop) const {
  if (col <= 0) return {};
  if (plain()) {
    // In a plain view column and index are the same; a column past the end gives the end.
    size_t i = std::min(static_cast<size_t>(col), size_);
    return {i, static_cast<int64_t>(i)};
  }
  if (!indexedFor(tabStop)) return walk({}, size_, col, tabStop);
  const LineExt& ext = *rep_->ext;
  auto c = static_cast<uint64_t>(col);
  size_t s = static_cast<size_t>(
      std::upper_bound(ext.cols.begin(), ext.cols.end() - 1, c) - ext.cols.begin() - 1);
  if (s >= ext.segs.size()) return {size_, static_cast<int64_t>(rep_->width)};
  ColPos from{ext.starts[s], static_cast<int64_t>(ext.cols[s])};
  return walk(from, size_, col, tabStop);
}

std::u32string LineView::str() const {
  std::u32string s(size_, U'\0');
  copyInto(s.data(), *this);
  return s;
}

std::string LineView::utf8() const {
  std::string s;
  s.reserve(size_);
  runs([&](const auto* p, size_t n) {
    for (size_t i = 0; i < n; ++i) appendUtf8(s, p[i]);
  });
  return s;
}

// Making lines

Line concat(std::initializer_list<LineView> pieces, int64_t tabStop) {
  return concatViews(std::span<const LineView>(pieces.begin(), pieces.size()),
                     effectiveTabStop(tabStop));
}

namespace {

// Decodes one character of valid UTF-8 at p, advancing p.
char32_t decodeValid(const unsigned char*& p) {
  size_t len;
  // The first byte gives the length of the sequence. The result is not checked for an error, so
  // the text must be valid UTF-8.
  std::string_view one(reinterpret_cast<const char*>(p), harbex::utf8SequenceLength(*p));
  int32_t c = harbex::decodeRune(one, 0, len);
  p += len;
  return static_cast<char32_t>(c);
}

template <class D>
void fillUtf8(D* dst, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) *dst++ = static_cast<D>(decodeValid(p));
}

Line flatFromUtf8(std::string_view text, size_t n, char32_t widest, int64_t t) {
  // n counts characters, not bytes, and has to match the text: fillUtf8 writes one for each
  // character it decodes and knows no other limit.
  LineRep* r = allocRep(n, sizeFor(widest));
  char* dst = inlineChars(r);
  switch (r->charSize) {
    case 1: fillUtf8(reinterpret_cast<unsigned char*>(dst), text); break;
    case 2: fillUtf8(reinterpret_cast<char16_t*>(dst), text); break;
    default: fillUtf8(reinterpret_cast<char32_t*>(dst), text); break;
  }
  scanFlat(r, t);
  return Line::adopt(r);
}

Line flatFromCp437(std::string_view bytes, int64_t t) {
  char32_t widest = 0;
  // A first pass finds the storage size. Code page 437 has no characters above 0xFFFF, so two
  // bytes are enough below; a line with box-drawing characters needs them.
  for (char b : bytes) widest = std::max(widest, cp437Char(static_cast<unsigned char>(b)));
  LineRep* r = allocRep(bytes.size(), sizeFor(widest));
  char* dst = inlineChars(r);
  for (size_t i = 0; i < bytes.size(); ++i) {
    char32_t c = cp437Char(static_cast<unsigned char>(bytes[i]));
    if (r->charSize == 1) {
      reinterpret_cast<unsigned char*>(dst)[i] = static_cast<unsigned char>(c);
    } else {
      reinterpret_cast<char16_t*>(dst)[i] = static_cast<char16_t>(c);
    }
  }
  scanFlat(r, t);
  return Line::adopt(r);
}

Line flatExternal(const BlockPtr& block, const char* p, size_t n, int64_t t) {
  LineRep* r = allocRep(0, 1);
  r->size = n;
  r->ext = new LineExt;
  // The reference to the block keeps the bytes in place as long as the line lives. Both fields
  // must be set before scanFlat, which reads through them.
  r->ext->block = block;
  r->ext->external = p;
  // Without a tab each byte is taken as one column, so the scan can be left out.
  if (std::memchr(p, '\t', n) == nullptr) {
    r->flags = LineRep::kPlain;
    r->width = r->lead = n;
    r->tabStop = static_cast<int32_t>(t);
  } else {
    scanFlat(r, t);
  }
  return Line::adopt(r);
}

}  // namespace

Line lineFromUtf8(std::string_view text, int64_t tabStop) {
  int64_t t = effectiveTabStop(tabStop);
  std::vector<Line> segs;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* segStart = p;
  size_t n = 0;
  char32_t widest = 0;
  while (p < end) {
    widest = std::max(widest, decodeValid(p));
    // A full segment is closed only if more text follows. A text of just kSegTarget characters
    // therefore stays flat, and no empty segment is added at the end.
    if (++n == kSegTarget && p < end) {
      std::string_view piece(reinterpret_cast<const char*>(segStart), static_cast<size_t>(p - segStart));
      segs.push_back(flatFromUtf8(piece, n, widest, t));
      segStart = p;
      n = 0;
      widest = 0;
    }
  }
  std::string_view rest(reinterpret_cast<const char*>(segStart), static_cast<size_t>(end - segStart));
  Line last = flatFromUtf8(rest, n, widest, t);
  if (segs.empty()) return last;
  segs.push_back(std::move(last));
  return segmentedLine(std::move(segs), t);
}

Line lineFromCp437(std::string_view bytes, int64_t tabStop) {
  int64_t t = effectiveTabStop(tabStop);
  if (bytes.size() <= kFlatMax) return flatFromCp437(bytes, t);
  std::vector<Line> segs;
  // One byte is one character here, so the text can be cut at any byte.
  for (size_t i = 0; i < bytes.size(); i += kSegTarget) {
    segs.push_back(flatFromCp437(bytes.substr(i, kSegTarget), t));
  }
  return segmentedLine(std::move(segs), t);
}

Line externalLine(BlockPtr block, const char* p, size_t n, int64_t tabStop) {
  int64_t t = effectiveTabStop(tabStop);
  if (n <= kFlatMax) return flatExternal(block, p, n, t);
  std::vector<Line> segs;
  segs.reserve(n / kSegTarget + 1);
  for (size_t i = 0; i < n; i += kSegTarget) {
    // Each segment points at its own stretch of the same memory and holds the block itself, so it
    // stays valid when another line takes it over.
    segs.push_back(flatExternal(block, p + i, std::min(kSegTarget, n - i), t));
  }
  return segmentedLine(std::move(segs), t);
}

char32_t nextUtf8(std::string_view s, size_t& i) {
  size_t len;
  int32_t c = harbex::decodeRune(s, i, len);
  i += len;
  // decodeRune marks bytes it cannot decode with a negative value. i moves on by len in that case
  // too, as the step comes before the test.
  return c < 0 ? kNotUtf8 : static_cast<char32_t>(c);
}

void appendUtf8(std::string& out, char32_t c) { harbex::appendRune(out, static_cast<int32_t>(c)); }

}  // namespace velmo
