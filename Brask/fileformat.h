// Files as lines and back, byte for byte: the line-end format (LF or CR LF),
// a missing last line end, and bytes that are not valid UTF-8 (kept as raw
// byte code points, so they are written back unchanged). Files are decoded
// from pieces as they are read and encoded straight into a writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Brask/linetree.h"
#include "Harbex/io.h"
#include "Harbex/result.h"

namespace brask {

// What decoding found in a file.
struct FileFormat {
  bool dos = false;    // every line ended in CR LF
  bool noEOL = false;  // the last line had no line end
  bool nul = false;    // a NUL character occurred
  std::int64_t illegalLine = 0;  // first line with an invalid byte (1-based; 0: none)

  // " [noeol][dos]..." for the flags that are set; empty when none is.
  std::string notes() const;
};

struct DecodedFile {
  LineTree lines;  // never empty
  FileFormat format;
  std::int64_t lineCount = 0;  // line ends, plus one for an unterminated last line
  std::int64_t bytes = 0;
};

// Decodes a file given in pieces; lines get the ids firstId, firstId + 1...
class FileDecoder {
 public:
  explicit FileDecoder(LineId firstId) : nextId_(firstId) {}
  void feed(std::string_view bytes);
  DecodedFile finish();

 private:
  enum class Ends { Unknown, Dos, Unix };
  void addLine(std::string_view bytes, bool endsInLF);
  void restoreCRs();

  LineLoader loader_;
  LineTree::Builder builder_;
  std::string carry_;
  std::u32string scratch_;
  Ends ends_ = Ends::Unknown;
  FileFormat format_;
  std::int64_t lines_ = 0;
  std::int64_t lineEnds_ = 0;
  std::int64_t bytes_ = 0;
  LineId nextId_;
  bool lastWasLF_ = false;
};

DecodedFile decodeFile(std::string_view bytes, LineId firstId);
// Reads the stream to its end and decodes it.
harbex::Result<DecodedFile> decodeStream(harbex::Reader& in, LineId firstId);

// The bytes of one line (without a line end).
void appendEncoded(std::string& out, const Line& line);
// Writes the lines [from, to), each followed by LF or CR LF; returns the
// number of bytes written.
harbex::Result<std::int64_t> writeLines(harbex::Writer& out, const LineTree& lines, size_t from,
                                        size_t to, bool dos);
std::string encodeFile(const LineTree& lines, bool dos);

}  // namespace brask
