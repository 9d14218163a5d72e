// Reading one line from a byte stream without taking anything after it: SET
// /P and the prompt's plain-input mode share the input with whatever runs
// next, so the reader never consumes more than the line.
#pragma once

#include <optional>
#include <string>

#include "Harbex/io.h"

namespace qorsh {

struct LineRead {
  std::string line;                   // without the line feed and one CR before it
  std::optional<harbex::Error> error; // end of input (kind Eof) or a read error
  bool gotBytes = false;              // at least one byte was read

  // A line came back: ended by a line feed, or cut short after some bytes.
  bool hasLine() const { return !error || gotBytes; }
};

// Reads up to a line feed, never past it (Reader::readThrough: a byte at a
// time from a pipe or terminal, in blocks from a file that can seek back). A
// read of zero bytes is the end of input and ends the line with an Eof error.
LineRead readLineFrom(harbex::Reader& r);

}  // namespace qorsh
