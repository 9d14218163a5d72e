// Macros: "q" and a register name record the keys typed until the next
// "q" into that register; "@" and the name type them again ("@@" the
// register played last). Keys that are no characters (Esc, arrows, Ctrl
// and a letter) are kept in the register's text as a marker and two
// characters from a private-use plane.
#include <algorithm>

#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask {

namespace {

constexpr char32_t kMarker = 0xF0000;
// The keys one "@" may type, macros called from macros included: a macro
// that calls itself stops here.
constexpr std::int64_t kMaxMacroKeys = 1000000;

bool isMacroRegister(char32_t r) {
  return (r >= U'a' && r <= U'z') || (r >= U'A' && r <= U'Z') || (r >= U'0' && r <= U'9') || r == U'"';
}

}  // namespace

std::string Editor::keysText(const std::vector<Code>& keys) {
  std::string out;
  for (Code k : keys) {
    auto u = static_cast<std::uint32_t>(k);
    if (u < kMarker) {
      appendUtf8(out, static_cast<char32_t>(u));
    } else {
      appendUtf8(out, kMarker);
      appendUtf8(out, kMarker + (u >> 16));
      appendUtf8(out, kMarker + (u & 0xFFFF));
    }
  }
  return out;
}

std::vector<Code> Editor::textKeys(std::string_view text) {
  std::u32string runes = fromUtf8(text);
  std::vector<Code> out;
  for (size_t i = 0; i < runes.size(); ++i) {
    if (runes[i] == kMarker && i + 2 < runes.size() && runes[i + 1] >= kMarker && runes[i + 2] >= kMarker) {
      std::uint32_t hi = runes[i + 1] - kMarker, lo = runes[i + 2] - kMarker;
      out.push_back(static_cast<Code>((hi << 16) | (lo & 0xFFFF)));
      i += 2;
    } else {
      out.push_back(static_cast<Code>(runes[i]));
    }
  }
  return out;
}

void Editor::record(Code k) {
  if (recording_) macroKeys_.push_back(k);
}

void Editor::startOrStopRecording() {
  if (recording_) {
    // The "q" that ends the recording is not part of it.
    if (!macroKeys_.empty()) macroKeys_.pop_back();
    char32_t name = recording_;
    recording_ = 0;
    std::string text = keysText(macroKeys_);
    macroKeys_.clear();
    if (name >= U'A' && name <= U'Z') {
      Register& r = regs_[name - U'A' + U'a'];
      r.text += text;
      r.block = false;
    } else {
      regs_[name] = Register{std::move(text), false};
    }
    return;
  }
  Code k = key();
  auto name = static_cast<char32_t>(k);
  if (k < 0 || !isMacroRegister(name)) return;
  recording_ = name;
  macroKeys_.clear();
}

void Editor::playMacro(std::int64_t count) {
  Code k = key();
  auto name = static_cast<char32_t>(k);
  if (name == U'@') {
    if (!lastMacro_) {
      setMessage("E748: No previously used register", true);
      return;
    }
    name = lastMacro_;
  } else if (k < 0 || !isMacroRegister(name)) {
    return;
  }
  auto r = filledReg(name);
  if (!r) return;
  lastMacro_ = name;
  std::vector<Code> keys = textKeys(r->text);
  if (r->linewise && !keys.empty() && keys.back() == '\n') keys.back() = harbex::screen::kCodeEnter;
  if (!macroRunning_) macroBudget_ = kMaxMacroKeys;
  auto total = static_cast<std::int64_t>(keys.size()) * count;
  if (total > macroBudget_) {
    queue_.clear();
    macroRunning_ = false;
    setMessage("E169: Command too recursive", true);
    return;
  }
  macroBudget_ -= total;
  macroRunning_ = true;
  for (std::int64_t i = 0; i < count; ++i) queue_.insert(queue_.begin(), keys.begin(), keys.end());
}

void Editor::macroFailed() {
  if (!macroRunning_) return;
  queue_.clear();
  macroRunning_ = false;
}

}  // namespace brask
