#include "Harbex/term/input.h"

#include <algorithm>

#include "Harbex/unicode.h"

namespace harbex::term {

using namespace screen;

namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Bytes kept after the paste's cap, enough to see the end marker arrive.
constexpr size_t kTail = kPasteEnd.size() - 1;

bool between(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// The text as valid UTF-8 of at most cap bytes, cut at a character: a byte
// that starts no valid sequence becomes U+FFFD.
std::string validUtf8(std::string_view raw, size_t cap) {
  static constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  std::string out;
  out.reserve(std::min(raw.size(), cap));
  size_t i = 0;
  while (i < raw.size()) {
    size_t used = 1;
    std::string_view piece = decodeRune(raw, i, used) < 0 ? kReplacement : raw.substr(i, used);
    if (out.size() + piece.size() > cap) break;
    out += piece;
    i += used;
  }
  return out;
}

}  // namespace

std::vector<Event> InputDecoder::feed(std::string_view bytes, bool final) {
  std::vector<Event> out;
  if (inPaste_) {
    takePaste(bytes, out);
  } else {
    pending_.append(bytes);
  }
  while (!inPaste_ && !pending_.empty()) {
    if (!decodePending(final, out)) break;
  }
  return out;
}

std::string InputDecoder::unfinished() const {
  if (inPaste_) return std::string(kPasteStart) + paste_;
  return pending_;
}

// Decodes the pending bytes until they are used up or a sequence waits for
// more; true when a paste began (its text has gone to the paste).
bool InputDecoder::decodePending(bool final, std::vector<Event>& out) {
  std::string_view rest = pending_;
  while (!rest.empty()) {
    if (skipping_) {
      size_t n = 0;
      while (n < rest.size() && between(static_cast<unsigned char>(rest[n]), 0x20, 0x3f)) n++;
      rest.remove_prefix(n);
      if (rest.empty()) break;
      if (between(static_cast<unsigned char>(rest[0]), 0x40, 0x7e)) rest.remove_prefix(1);
      skipping_ = false;
      continue;
    }
    Decoded d = dec_->one(rest);
    if (d.incomplete) {
      if (!final) break;
      d = partial(rest);
    }
    if (d.pasteStart) {
      std::string text(rest.substr(d.used));
      pending_.clear();
      inPaste_ = true;
      takePaste(text, out);
      return true;
    }
    skipping_ = d.overlong;
    if (d.event.key != KeyNone) out.push_back(d.event);
    rest.remove_prefix(std::min(std::max<size_t>(d.used, 1), rest.size()));
  }
  pending_.erase(0, pending_.size() - rest.size());
  return false;
}

// Adds bytes to the paste; at its end marker the paste becomes one event and
// what follows the marker is decoded as usual.
void InputDecoder::takePaste(std::string_view bytes, std::vector<Event>& out) {
  size_t from = paste_.size() > kTail ? paste_.size() - kTail : 0;
  paste_.append(bytes);
  size_t end = paste_.find(kPasteEnd, from);
  if (end == std::string::npos) {
    if (paste_.size() > kMaxPaste + kTail) paste_.erase(kMaxPaste, paste_.size() - kMaxPaste - kTail);
    return;
  }
  pending_ = paste_.substr(end + kPasteEnd.size());
  Event ev = keyEvent(KeyPaste);
  ev.text = validUtf8(std::string_view(paste_).substr(0, std::min(end, kMaxPaste)), kMaxPaste);
  out.push_back(std::move(ev));
  paste_ = std::string();
  inPaste_ = false;
}

}  // namespace harbex::term
