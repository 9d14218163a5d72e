// How a file's bytes become lines and go back: UTF-8 (with or without a
// byte-order mark) or code page 437, LF or CR LF line ends, with or
// without a final line end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Harbex/io.h"
#include "Harbex/result.h"
#include "Velmo/linelist.h"

namespace velmo {

enum class Encoding : uint8_t { Utf8 = 0, Cp437 = 1 };

// How the file is written back.
struct Format {
  Encoding enc = Encoding::Utf8;
  bool bom = false;      // starts with EF BB BF
  bool crlf = false;     // lines end in CR LF
  bool finalNL = false;  // the last line ends with a line end
  bool fresh = false;    // the file did not exist when it was opened

  bool operator==(const Format&) const = default;
};

// The format of a file that does not exist yet.
inline Format newFileFormat(bool crlf) { return {Encoding::Utf8, false, crlf, true, true}; }

struct Decoded {
  LineList lines;  // never empty
  Format fmt;
};

// The lines and format of a file's bytes. Short ASCII lines stay in the
// block instead of being copied.
Decoded decodeFile(const BlockPtr& block, int64_t tabStop = 8);
Decoded decodeFile(std::string_view bytes, int64_t tabStop = 8);

// Writes the lines in the format, through one buffer. A character that
// code page 437 cannot hold is written as "?" (callers ask first, see
// firstUnencodable).
harbex::Status encodeFile(const LineList& lines, const Format& fmt, harbex::Writer& out);
std::string encodeFile(const LineList& lines, const Format& fmt);

// The first line holding a character the format cannot write, if any.
std::optional<size_t> firstUnencodable(const LineList& lines, const Format& fmt);

// Whether the bytes are valid UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool validUtf8(std::string_view s);
// The length of the longest prefix that is valid UTF-8.
size_t validUtf8Prefix(std::string_view s);

}  // namespace velmo
