// Text to and from a console that takes and gives UTF-16 (the Windows
// console's WriteConsoleW and ReadConsoleW), with UTF-8 on the byte side:
// the program's bytes reach the screen as the characters they are, whatever
// the console's code page, and typed characters arrive as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Harbex/result.h"

namespace harbex {

// UTF-8 to UTF-16 a piece at a time: a sequence cut off at the end of one
// piece is completed by the next; a byte that begins no valid sequence
// becomes U+FFFD.
class Utf16Encoder {
 public:
  std::u16string feed(std::string_view bytes);

 private:
  std::string pending_;  // the start of a sequence the last piece cut off
};

// UTF-16 to UTF-8 a piece at a time: a high surrogate at the end of one
// piece waits for the next; a surrogate without its partner becomes U+FFFD.
class Utf16Decoder {
 public:
  std::string feed(std::u16string_view units);

 private:
  char16_t high_ = 0;  // a high surrogate the last piece ended with
};

// The console side: what it is given and what it gives, in UTF-16.
class WideConsole {
 public:
  virtual ~WideConsole() = default;
  // Writes all of text unless an error stops it; returns the units written.
  virtual Result<size_t> writeWide(std::u16string_view text) = 0;
  // Reads what the console has, up to max units (a line, in line mode);
  // blocks until there is some. Empty: nothing came (an interrupted read).
  virtual Result<std::u16string> readWide(size_t max) = 0;
};

// Bytes through a WideConsole: writes are converted as they come (a
// sequence split between two writes is written whole with the second);
// reads take what the console gives and hand it out in UTF-8 in pieces as
// large as the caller asks, keeping the rest for the next read. Ctrl+Z at
// the start of what the console gives is the end of input.
class ConsoleText {
 public:
  explicit ConsoleText(WideConsole& console) : console_(console) {}
  // The count of bytes taken, all of data unless the console failed.
  Result<size_t> write(std::string_view data);
  Result<size_t> read(char* buf, size_t len);

 private:
  WideConsole& console_;
  Utf16Encoder encoder_;
  Utf16Decoder decoder_;
  std::string ready_;  // read from the console, not yet handed out
  size_t readyAt_ = 0;
};

}  // namespace harbex
