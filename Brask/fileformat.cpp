/*
 * Turns bytes into a tree of lines and back. The decoder cuts each piece at LF, carries an
 * unfinished line over to the next piece, and strips CRs for as long as every line end seen was CR
 * LF; finish() then adds the carried rest and settles the format flags. Bytes that don't decode
 * travel as raw byte code points, which the encoder turns back into single bytes. Writing gathers
 * encoded lines in a buffer and hands it to the writer in large chunks.
 */
#include "Brask/fileformat.h"

#include <cstring>
#include <optional>
#include <vector>

#include "Brask/utf8.h"

namespace brask {

std::string FileFormat::notes() const {
  std::string s;
  if (noEOL) s += "[noeol]";
  if (dos) s += "[dos]";
  if (nul) s += "[NUL bytes: not text?]";
  if (illegalLine > 0) s += "[ILLEGAL BYTE in line " + std::to_string(illegalLine) + "]";
  return s.empty() ? s : " " + s;
}

void FileDecoder::feed(std::string_view bytes) {
  bytes_ += static_cast<std::int64_t>(bytes.size());
  if (bytes.empty()) return;
  if (!carry_.empty()) {
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    if (!lf) {
      carry_.append(bytes);
      return;
    }
    size_t at = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
    // The carried part may end in the CR of a split CR LF: after "a\r", the piece "\n" appends
    // nothing here, and addLine() still sees "a\r" and recognizes the pair.
    carry_.append(bytes.substr(0, at));
    addLine(carry_, true);
    carry_.clear();
    bytes.remove_prefix(at + 1);
  }
  while (!bytes.empty()) {
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    if (!lf) {
      carry_.assign(bytes);
      lastWasLF_ = false;
      return;
    }
    size_t at = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
    addLine(bytes.substr(0, at), true);
    bytes.remove_prefix(at + 1);
  }
}

void FileDecoder::addLine(std::string_view bytes, bool endsInLF) {
  ++lines_;
  lastWasLF_ = endsInLF;
  if (endsInLF) {
    ++lineEnds_;
    bool cr = !bytes.empty() && bytes.back() == '\r';
    // The first line end decides, and only Dos can be taken back. "a\r\nb\n" starts as Dos with
    // the line "a"; the bare LF after "b" then makes it Unix and the first line "a\r" again. After
    // a first bare LF, later CRs simply stay in the text.
    if (ends_ == Ends::Unknown) ends_ = cr ? Ends::Dos : Ends::Unix;
    if (ends_ == Ends::Dos && !cr) {
      // Not a dos file after all: the lines before this one keep their CR.
      restoreCRs();
      ends_ = Ends::Unix;
    }
    if (ends_ == Ends::Dos) bytes.remove_suffix(1);
  }
  if (std::memchr(bytes.data(), 0, bytes.size())) format_.nul = true;
  if (isAscii(bytes)) {
    builder_.add(loader_.latin1(bytes), nextId_++);
    return;
  }
  scratch_.clear();
  bool illegal = false;
  for (size_t i = 0; i < bytes.size();) {
    size_t len;
    int c = decodeUtf8At(bytes, i, len);
    if (c < 0) {
      scratch_.push_back(kRawByteBase + static_cast<unsigned char>(bytes[i]));
      // Only undecodable bytes are reported; the look-alikes below are valid UTF-8 and leave the
      // flag alone.
      illegal = true;
    } else if (isRawByte(static_cast<char32_t>(c))) {
      // A valid character that looks like a raw byte is kept byte by byte,
      // so that it is written back unchanged.
      for (size_t k = 0; k < len; ++k)
        scratch_.push_back(kRawByteBase + static_cast<unsigned char>(bytes[i + k]));
    } else {
      scratch_.push_back(static_cast<char32_t>(c));
    }
    i += len;
  }
  if (illegal && format_.illegalLine == 0) format_.illegalLine = lines_;
  builder_.add(loader_.codes(scratch_), nextId_++);
}

void FileDecoder::restoreCRs() {
  LineTree before = builder_.finish();
  builder_ = LineTree::Builder();
  // The line being added is not in the builder yet, so only earlier lines get a CR; they keep
  // their ids.
  before.forEach(0, before.size(), [&](const Line& l, LineId id) {
    builder_.add(Line::spliced(l, l.size(), l.size(), U"\r"), id);
    return true;
  });
}

DecodedFile FileDecoder::finish() {
  if (!carry_.empty()) {
    addLine(carry_, false);
    carry_.clear();
  }
  DecodedFile out;
  out.lines = builder_.finish();
  // An empty file still gets one empty line to edit, while lineCount stays 0.
  if (out.lines.empty()) out.lines = out.lines.replaced(0, 0, std::vector<Line>{Line()}, std::vector<LineId>{nextId_++});
  format_.dos = ends_ == Ends::Dos;
  format_.noEOL = bytes_ > 0 && !lastWasLF_;
  out.format = format_;
  out.lineCount = lineEnds_ + (format_.noEOL ? 1 : 0);
  out.bytes = bytes_;
  return out;
}

DecodedFile decodeFile(std::string_view bytes, LineId firstId) {
  FileDecoder d(firstId);
  d.feed(bytes);
  return d.finish();
}

harbex::Result<DecodedFile> decodeStream(harbex::Reader& in, LineId firstId) {
  FileDecoder d(firstId);
  std::string buf(1 << 20, '\0');
  for (;;) {
    auto n = in.read(buf.data(), buf.size());
    if (!n) return n.error();
    if (*n == 0) return d.finish();
    d.feed(std::string_view(buf.data(), *n));
  }
}

void appendEncoded(std::string& out, const Line& line) {
  size_t n = line.size();
  // One-byte characters skip the raw byte test, which relies on raw byte codes not fitting in one
  // byte. Those above 0x7f still need encoding: 0xe9 becomes two bytes.
  if (line.charBytes() == 1) {
    for (size_t i = 0; i < n; ++i) appendUtf8(out, line[i]);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    char32_t c = line[i];
    if (isRawByte(c))
      out.push_back(static_cast<char>(c - kRawByteBase));
    else
      appendUtf8(out, c);
  }
}

harbex::Result<std::int64_t> writeLines(harbex::Writer& out, const LineTree& lines, size_t from,
                                        size_t to, bool dos) {
  constexpr size_t kChunk = 1 << 16;
  std::string buf;
  buf.reserve(kChunk * 2);
  std::int64_t total = 0;
  std::optional<harbex::Error> failed;
  auto flush = [&] {
    auto w = out.write(buf);
    if (!w) {
      failed = w.error();
      return false;
    }
    total += static_cast<std::int64_t>(buf.size());
    buf.clear();
    return true;
  };
  lines.forEach(from, to, [&](const Line& l, LineId) {
    appendEncoded(buf, l);
    // The last line gets its end as well, so "a\nb" is written as "a\nb\n".
    buf.append(dos ? "\r\n" : "\n");
    return buf.size() < kChunk || flush();
  });
  // After a failure the buffer still holds the unwritten chunk; without the first test it would be
  // offered to the writer again.
  if (!failed && !buf.empty()) flush();
  if (failed) return *failed;
  return total;
}

std::string encodeFile(const LineTree& lines, bool dos) {
  harbex::StringWriter w;
  (void)writeLines(w, lines, 0, lines.size(), dos);
  return w.text();
}

}  // namespace brask
