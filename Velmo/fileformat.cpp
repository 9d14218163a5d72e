/*
 * Turns a file's bytes into lines plus the format needed to write them back, and turns such lines
 * into bytes again. Decoding begins with two guesses, UTF-8 text and line ends alike; splitLines
 * stops as soon as one of them fails, and decodeFile then starts over from the first byte with
 * that guess changed. Encoding goes through one buffer, which feeds a writer piece by piece or,
 * without a writer, grows into the returned string. Encoding replaces what code page 437 lacks
 * without reporting it, so firstUnencodable has to be called before it.
 */
#include "Velmo/fileformat.h"

#include <algorithm>
#include <cstring>

#include "Harbex/unicode.h"
#include "Velmo/cp437.h"

namespace velmo {

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// What a line's bytes hold: any byte of 0x80 or above, any tab.
struct ByteScan {
  bool ascii = true;
  bool tabs = false;
};

ByteScan scanBytes(const char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kTabs = kOnes * '\t';
  uint64_t high = 0, tab = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // The line may start at any address in the block, so the word is copied instead of read
    // through a cast pointer.
    std::memcpy(&w, p + i, 8);
    high |= w;
    uint64_t t = w ^ kTabs;  // a zero byte where a tab was
    // Sets the top bit of a zero byte. A borrow may also mark a byte above a real zero, but never
    // in a word without one, so the yes or no answer is exact.
    tab |= (t - kOnes) & ~t;
  }
  ByteScan r{(high & kHighBits) == 0, (tab & kHighBits) != 0};
  for (; i < n; ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    if (b >= 0x80) r.ascii = false;
    if (b == '\t') r.tabs = true;
  }
  return r;
}

enum class Split { Done, NotUtf8, MixedEnds };

// Splits the text into lines. While every line end so far is CR LF, the
// carriage returns are left out; an LF alone after that asks for a new
// split that keeps them (MixedEnds). A line that is not UTF-8 stops a
// UTF-8 split (NotUtf8).
Split splitLines(const BlockPtr& block, const char* p, size_t n, Encoding enc, bool keepCR,
                 int64_t tabStop, Decoded& d) {
  d.lines = LineList();
  d.fmt.enc = enc;
  bool strip = false;  // decided at the first line end
  // With keepCR the question is settled beforehand: strip stays false and carriage returns remain
  // part of their lines.
  bool decided = keepCR;
  const char* end = p + n;
  if (n > 0 && end[-1] == '\n') {
    // The last LF is taken off, so that "a\n" gives the one line "a" and not an empty line after
    // it.
    d.fmt.finalNL = true;
    --end;
  }
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = nl ? nl : end;
    // Without this, the last line would seem to have no line end, and "a\r\n" would keep its CR
    // and be taken for an LF file.
    if (stop == end && d.fmt.finalNL) nl = end;  // the final line end
    bool cr = nl && stop > p && stop[-1] == '\r';
    if (nl && !decided) {
      strip = cr;
      decided = true;
    }
    // "a\r\nb\n" stops here at "b". "a\nb\r\n" does not: its first line end settled on LF, so the
    // CR stays in the text and is written back with it.
    if (nl && strip && !cr) return Split::MixedEnds;
    size_t len = static_cast<size_t>(stop - p) - (strip && cr ? 1 : 0);
    ByteScan b = scanBytes(p, len);
    if (b.ascii) {
      if (len <= kFlatMax) {
        d.lines.appendAscii(block, p, len, b.tabs);
      } else {
        d.lines.append(externalLine(block, p, len, tabStop));
      }
    } else if (enc == Encoding::Utf8) {
      // Checking line by line is enough, because an LF byte is never part of a longer UTF-8
      // sequence.
      if (validUtf8Prefix({p, len}) != len) return Split::NotUtf8;
      d.lines.append(lineFromUtf8({p, len}, tabStop));
    } else {
      d.lines.append(lineFromCp437({p, len}, tabStop));
    }
    if (!nl || nl == end) break;
    p = nl + 1;
  }
  d.fmt.crlf = strip;
  return Split::Done;
}

// Collects output and hands it on in large pieces.
class OutBuffer {
 public:
  explicit OutBuffer(harbex::Writer* w) : w_(w) { buf_.reserve(kSize); }
  void put(std::string_view s) {
    buf_ += s;
    spill();
  }
  // Hands the buffer on once it is full.
  void spill() {
    if (buf_.size() >= kSize) flush();
  }
  void flush() {
    // After a failed write nothing more is written, but the buffer is still emptied below:
    // encoding runs to its end without piling up memory, and the first error is the one kept.
    if (st_.ok() && w_ && !buf_.empty()) {
      auto r = w_->write(buf_);
      if (!r.ok()) st_ = r.error();
    }
    if (w_) buf_.clear();
  }
  harbex::Status status() const { return st_; }
  std::string& text() { return buf_; }

 private:
  static constexpr size_t kSize = 1 << 20;
  harbex::Writer* w_;
  std::string buf_;
  harbex::Status st_;
};

void encodeLine(const LineView& v, Encoding enc, OutBuffer& out) {
  constexpr size_t kPiece = 1 << 16;
  std::string& buf = out.text();
  v.runs([&](const auto* p, size_t n) {
    // A very long line is handed on in pieces of 65536 characters, so the buffer can't grow by the
    // whole line.
    for (size_t from = 0; from < n; from += kPiece) {
      size_t to = std::min(n, from + kPiece);
      for (size_t i = from; i < to; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
          buf += static_cast<char>(c);
        } else if (enc == Encoding::Utf8) {
          appendUtf8(buf, c);
        } else {
          auto b = cp437Byte(c);
          buf += b ? static_cast<char>(*b) : '?';
        }
      }
      out.spill();
    }
  });
}

void encodeAll(const LineList& lines, const Format& fmt, OutBuffer& out) {
  if (fmt.enc == Encoding::Utf8 && fmt.bom) out.put("\xEF\xBB\xBF");
  std::string_view nl = fmt.crlf ? "\r\n" : "\n";
  size_t n = lines.size();
  size_t i = 0;
  lines.forEach(0, n, [&](const LineView& v) {
    encodeLine(v, fmt.enc, out);
    if (++i < n) out.put(nl);
  });
  bool empty = n == 0 || (n == 1 && lines[0].empty());
  // A new file without text is written as zero bytes, while an existing file that held just a line
  // end keeps it.
  if (fmt.finalNL && (!fmt.fresh || !empty)) out.put(nl);
}

}  // namespace

bool validUtf8(std::string_view s) { return validUtf8Prefix(s) == s.size(); }

size_t validUtf8Prefix(std::string_view s) { return harbex::firstInvalidUtf8(s); }

Decoded decodeFile(const BlockPtr& block, int64_t tabStop) {
  const char* p = block->data();
  size_t n = block->size();
  bool bom = n > 2 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0;
  Decoded d;
  bool keepCR = false;
  // Each guess changes at most once and never back, so there are at most three passes.
  for (Encoding enc = Encoding::Utf8;;) {
    d = Decoded();
    // In code page 437 the three bytes of the mark are ordinary characters and stay in the text.
    d.fmt.bom = bom && enc == Encoding::Utf8;
    size_t skip = d.fmt.bom ? 3 : 0;
    Split r = splitLines(block, p + skip, n - skip, enc, keepCR, tabStop, d);
    if (r == Split::Done) return d;
    if (r == Split::NotUtf8) enc = Encoding::Cp437;
    if (r == Split::MixedEnds) keepCR = true;
  }
}

Decoded decodeFile(std::string_view bytes, int64_t tabStop) {
  auto block = std::make_shared<Block>(bytes.size());
  if (!bytes.empty()) std::memcpy(block->data(), bytes.data(), bytes.size());
  return decodeFile(block, tabStop);
}

harbex::Status encodeFile(const LineList& lines, const Format& fmt, harbex::Writer& out) {
  OutBuffer buf(&out);
  encodeAll(lines, fmt, buf);
  buf.flush();
  return buf.status();
}

std::string encodeFile(const LineList& lines, const Format& fmt) {
  OutBuffer buf(nullptr);
  encodeAll(lines, fmt, buf);
  return std::move(buf.text());
}

std::optional<size_t> firstUnencodable(const LineList& lines, const Format& fmt) {
  if (fmt.enc != Encoding::Cp437) return std::nullopt;
  std::optional<size_t> found;
  size_t i = 0;
  lines.forEach(0, lines.size(), [&](const LineView& v) {
    // Once a line is found, the rest are only counted.
    if (!found) {
      v.runs([&](const auto* p, size_t n) {
        for (size_t k = 0; k < n; ++k) {
          if (p[k] >= 0x80 && !cp437Byte(p[k])) {
            found = i;
            return false;
          }
        }
        return true;
      });
    }
    ++i;
  });
  return found;
}

}  // namespace velmo
