/*
 * Turns recovery edits into checksummed records, reads them back, and replays them on a base text.
 * baseRecord and editRecord lay out payloads that journalRecord frames; readJournal first collects
 * the frames whose checksum matches, then decodes their payloads. replayEdits applies the decoded
 * edits in order, because each one counts lines in the text left by the one before. The field
 * offsets read in readJournal must change together with the builders that write them.
 */
#include "Harbex/recoveryjournal.h"

#include <array>

namespace harbex {

namespace {

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void putU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Little-endian. The caller makes sure that the bytes lie within s and number at most 8. The step
// through unsigned char keeps a byte such as 0xff from sign-extending over the higher bits.
std::uint64_t getU(std::string_view s, size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// The kind byte, from and removed. An edit with 10 bytes of lines has a payload of 27 bytes and
// takes 35 in the journal with its length and checksum.
constexpr size_t kEditHeader = 1 + 8 + 8;
constexpr size_t kBaseLength = 1 + 8 + 8 + 8;

}  // namespace

// Inverting on entry and on return lets a result be passed back in as crc to continue over the
// next piece.
std::uint32_t crc32(std::string_view data, std::uint32_t crc) {
  const auto& t = crcTable();
  crc = ~crc;
  for (unsigned char c : data) crc = t[(crc ^ c) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void ContentHash::add(std::string_view data) {
  for (unsigned char c : data) {
    h_ ^= c;
    h_ *= 0x100000001b3ULL;
  }
}

std::string journalRecord(std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + 8);
  putU32(out, static_cast<std::uint32_t>(payload.size()));
  putU32(out, crc32(payload));
  out.append(payload);
  return out;
}

std::string baseRecord(const RecoveryBase& base) {
  std::string p(1, static_cast<char>(base.kind));
  putU64(p, base.size);
  putU64(p, base.hash);
  putU64(p, static_cast<std::uint64_t>(base.time));
  return journalRecord(p);
}

std::string editRecord(const RecoveryEdit& edit) {
  std::string p(1, 'E');
  putU64(p, edit.from);
  putU64(p, edit.removed);
  p.append(edit.lines);
  return journalRecord(p);
}

Result<Journal> readJournal(std::string_view bytes) {
  std::vector<std::string_view> payloads;
  for (size_t at = 0; bytes.size() - at >= 8;) {
    std::uint64_t len = getU(bytes, at, 4);
    auto crc = static_cast<std::uint32_t>(getU(bytes, at + 4, 4));
    // Compared with what is left rather than added to at, so a huge length cannot wrap. The loop
    // condition has already ensured 8 bytes for the header.
    if (len > bytes.size() - at - 8) break;  // torn
    std::string_view payload = bytes.substr(at + 8, static_cast<size_t>(len));
    if (crc32(payload) != crc) break;  // damaged
    payloads.push_back(payload);
    at += 8 + static_cast<size_t>(len);
  }
  if (payloads.empty() || payloads[0].size() != kBaseLength ||
      (payloads[0][0] != RecoveryBase::Copy && payloads[0][0] != RecoveryBase::File))
    return makeError("the recovery journal has no base");
  Journal j;
  j.base.kind = static_cast<RecoveryBase::Kind>(payloads[0][0]);
  j.base.size = getU(payloads[0], 1, 8);
  j.base.hash = getU(payloads[0], 9, 8);
  j.base.time = static_cast<std::int64_t>(getU(payloads[0], 17, 8));
  for (size_t i = 1; i < payloads.size(); ++i) {
    std::string_view p = payloads[i];
    // A record of a kind this program does not know ends the journal too.
    if (p.size() < kEditHeader || p[0] != 'E') break;
    j.edits.push_back(RecoveryEdit{getU(p, 1, 8), getU(p, 9, 8), std::string(p.substr(kEditHeader))});
  }
  return j;
}

Result<std::string> replayEdits(std::string_view text, const std::vector<RecoveryEdit>& edits) {
  // The text as pieces of whole lines, each in the base or in an edit.
  std::vector<std::string_view> lines;
  auto split = [](std::string_view s, std::vector<std::string_view>& out) {
    for (size_t at = 0; at < s.size();) {
      size_t nl = s.find('\n', at);
      size_t end = nl == std::string_view::npos ? s.size() : nl + 1;
      out.push_back(s.substr(at, end - at));
      at = end;
    }
  };
  split(text, lines);
  for (const RecoveryEdit& e : edits) {
    // Written without from + removed, which could wrap: with 2 lines, from 1 and removed 2^64-1
    // the sum is 0, but here removed exceeds the 1 line left and is refused.
    if (e.from > lines.size() || e.removed > lines.size() - e.from)
      return makeError("the recovery journal does not fit its copy");
    std::vector<std::string_view> added;
    split(e.lines, added);
    // erase returns the position after the removed lines, which is where the new ones belong; the
    // old iterator is no longer valid.
    auto at = lines.begin() + static_cast<std::ptrdiff_t>(e.from);
    at = lines.erase(at, at + static_cast<std::ptrdiff_t>(e.removed));
    lines.insert(at, added.begin(), added.end());
  }
  size_t total = 0;
  for (std::string_view l : lines) total += l.size();
  std::string out;
  out.reserve(total);
  for (std::string_view l : lines) out.append(l);
  return out;
}

}  // namespace harbex
