// Reading one line from a byte stream without taking anything after it: SET
// /P and the prompt's plain-input mode share the input with whatever runs
// next, so the reader never consumes more than the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Harbex/io.h"

namespace qorsh {

// The longest line that SET /P, FOR /F and the batch reader take: a longer
// one (a file without line feeds, a stream of zeros) is refused with
// kLineTooLong instead of growing until memory runs out.
inline constexpr size_t kMaxInputLine = size_t{64} << 20;
inline constexpr std::string_view kLineTooLong = "The input line is too long.";
// What a command that cannot get the memory it needs says.
inline constexpr std::string_view kNotEnoughMemory = "Not enough memory.";

struct LineRead {
  std::string line;                   // without the line feed and one CR before it
  std::optional<harbex::Error> error; // end of input (kind Eof) or a read error
  bool gotBytes = false;              // at least one byte was read
  // The line passed the limit: line holds its first bytes, error says
  // kLineTooLong, and the rest of the line is still unread.
  bool tooLong = false;

  // A line came back: ended by a line feed, or cut short after some bytes.
  bool hasLine() const { return !error || gotBytes; }
};

// Reads up to a line feed, never past it (Reader::readThrough: a byte at a
// time from a pipe or terminal, in blocks from a file that can seek back). A
// read of zero bytes is the end of input and ends the line with an Eof error.
// Reading stops once the line holds maxLine bytes (see LineRead::tooLong).
LineRead readLineFrom(harbex::Reader& r, size_t maxLine = kMaxInputLine);

// The whole stream, refused with kLineTooLong as soon as it holds a line
// longer than maxLine bytes (the batch reader, FOR /F).
harbex::Result<std::string> readLines(harbex::Reader& r, size_t maxLine = kMaxInputLine);

}  // namespace qorsh
