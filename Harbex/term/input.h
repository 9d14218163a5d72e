// The input of a terminal read piece by piece: keeps the start of a
// sequence that has not fully arrived, collects a bracketed paste into one
// event, and drops an overlong control sequence to its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Harbex/term/decode.h"

namespace harbex::term {

// The most text one paste event carries; the rest of a longer paste is
// dropped.
constexpr size_t kMaxPaste = size_t{64} << 20;

class InputDecoder {
 public:
  // The decoder must outlive this object.
  explicit InputDecoder(const KeyDecoder& dec) : dec_(&dec) {}

  // The events the bytes complete. With final set no more bytes came for a
  // while, so the start of a sequence counts as what it is so far (a lone
  // Escape, Alt plus a character); a paste keeps waiting for its end.
  std::vector<Event> feed(std::string_view bytes, bool final);

  // Bytes are held back for the rest of a sequence (not counting a paste).
  bool waiting() const { return !pending_.empty(); }

  // What has been read and not yet decoded, as bytes.
  std::string unfinished() const;

 private:
  bool decodePending(bool final, std::vector<Event>& out);
  void takePaste(std::string_view bytes, std::vector<Event>& out);

  const KeyDecoder* dec_;
  std::string pending_;
  bool inPaste_ = false;
  std::string paste_;  // raw bytes of the paste so far, at most kMaxPaste plus a tail
  bool skipping_ = false;  // inside an overlong control sequence
};

}  // namespace harbex::term
