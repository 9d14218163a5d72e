// Fakes for the editor's tests: a screen that plays typed keys and keeps
// the cells drawn, and a file layer in memory that can be told to fail.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Brask/editor.h"
#include "Brask/utf8.h"

namespace brask::tests {

namespace scr = harbex::screen;

// Events for keys written as text: plain characters, and <Esc>, <CR>, <BS>,
// <Tab>, <Del>, <Ins>, <Up>, <Down>, <Left>, <Right>, <Home>, <End>,
// <PgUp>, <PgDn>, <C-x> (Ctrl and a character), <lt> for "<".
inline std::vector<scr::Event> eventsOf(std::string_view keys) {
  // Names match case-sensitively, and an unknown one is not an error: "<foo>" comes out as five
  // plain keys, starting with "<".
  static const std::map<std::string, scr::Key, std::less<>> named = {
      {"Esc", scr::KeyEscape}, {"CR", scr::KeyEnter},   {"BS", scr::KeyBackspace},
      {"Tab", scr::KeyTab},    {"Del", scr::KeyDelete}, {"Ins", scr::KeyInsert},
      {"Up", scr::KeyUp},      {"Down", scr::KeyDown},  {"Left", scr::KeyLeft},
      {"Right", scr::KeyRight}, {"Home", scr::KeyHome}, {"End", scr::KeyEnd},
      {"PgUp", scr::KeyPgUp},  {"PgDn", scr::KeyPgDn},
  };
  std::vector<scr::Event> out;
  // Decoding first makes each step of i one character, so an accented letter gives one event
  // instead of one per byte.
  std::u32string text = fromUtf8(keys);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'<') {
      size_t close = text.find(U'>', i);
      // An unclosed "<" and an empty "<>" stay plain text. In "a<CR>b" i is 1 and close is 4, so
      // the name is the 2 characters between them; setting i to close lets the loop's ++i step
      // past the ">".
      if (close != std::u32string::npos && close > i + 1) {
        std::string name = toUtf8(text.substr(i + 1, close - i - 1));
        if (auto it = named.find(name); it != named.end()) {
          out.push_back(scr::keyEvent(it->second));
          i = close;
          continue;
        }
        if (name == "lt") {
          out.push_back(scr::runeEvent(U'<'));
          i = close;
          continue;
        }
        // Three bytes or more mean that a character follows "C-", so index 0 below exists. Further
        // characters are ignored: "<C-ab>" gives Ctrl and a.
        if (name.size() >= 3 && name.substr(0, 2) == "C-") {
          out.push_back(scr::runeEvent(fromUtf8(name.substr(2))[0], scr::ModCtrl));
          i = close;
          continue;
        }
      }
    }
    out.push_back(scr::runeEvent(text[i]));
  }
  return out;
}

class FakeScreen : public scr::Screen {
 public:
  FakeScreen(int w, int h) : w_(w), h_(h), cells_(static_cast<size_t>(w * h)) {}

  void type(std::string_view keys) {
    for (auto& e : eventsOf(keys)) events_.push_back(e);
  }
  void push(scr::Event e) { events_.push_back(e); }
  // The text travels as one event and is not parsed, so "<CR>" inside it stays four characters,
  // unlike in type().
  void paste(std::string_view text) {
    scr::Event e = scr::keyEvent(scr::KeyPaste);
    e.text = std::string(text);
    events_.push_back(e);
  }
  // The new size holds at once, before the event is polled, and the cells drawn so far are
  // dropped.
  void resize(int w, int h) {
    w_ = w;
    h_ = h;
    cells_.assign(static_cast<size_t>(w * h), scr::Cell{});
    scr::Event e;
    e.resize = true;
    events_.push_back(e);
  }

  // A resize that happens when the editor reads it, not at once.
  void resizeWhenRead(int w, int h) {
    scr::Event e;
    e.resize = true;
    events_.push_back(e);
    laterSizes_.push_back({events_.size() - 1 + polled_, {w, h}});
  }

  scr::Caps caps() override { return {}; }
  harbex::Status flush() override {
    ++flushes;
    return {};
  }
  harbex::Result<scr::Event> pollEvent() override {
    if (keepFrames) frames.push_back(rows());
    if (events_.empty()) return harbex::makeError("end of input", harbex::ErrKind::Eof);
    scr::Event e = events_.front();
    events_.pop_front();
    if (!laterSizes_.empty() && laterSizes_.front().first == polled_) {
      auto [w, h] = laterSizes_.front().second;
      laterSizes_.pop_front();
      w_ = w;
      h_ = h;
      cells_.assign(static_cast<size_t>(w * h), scr::Cell{});
    }
    ++polled_;
    return e;
  }
  // Keys that arrive while the editor works on a command: only a look
  // that does not wait (pollEventFor without a time-out) sees them, and
  // such a look sees nothing else. A wait with a time-out (the key pump's)
  // gets the typed keys as pollEvent would.
  void typeDuringWork(std::string_view keys) {
    for (auto& e : eventsOf(keys)) during_.push_back(e);
  }
  harbex::Result<std::optional<scr::Event>> pollEventFor(std::chrono::milliseconds timeout) override {
    if (!during_.empty()) {
      scr::Event e = during_.front();
      during_.pop_front();
      return std::optional<scr::Event>(e);
    }
    if (timeout.count() == 0) return std::optional<scr::Event>();
    auto ev = pollEvent();
    if (!ev) return ev.error();
    return std::optional<scr::Event>(*ev);
  }
  void setCell(int col, int row, const scr::Cell& cell) override {
    if (col >= 0 && row >= 0 && col < w_ && row < h_) cells_[static_cast<size_t>(row * w_ + col)] = cell;
  }
  void showCursor(int col, int row, scr::Cursor shape) override {
    cursorX = col;
    cursorY = row;
    cursorShape = shape;
  }
  std::pair<int, int> size() override { return {w_, h_}; }
  void sync() override { ++syncs; }

  // Unlike setCell this checks no bounds, so col and row must lie within size().
  const scr::Cell& cell(int col, int row) const { return cells_[static_cast<size_t>(row * w_ + col)]; }
  // The row as text, trailing blanks removed; right halves of wide
  // characters are skipped.
  std::string row(int y) const {
    std::u32string s;
    for (int x = 0; x < w_; ++x)
      if (char32_t r = cell(x, y).rune) s += r;
    while (!s.empty() && s.back() == U' ') s.pop_back();
    return toUtf8(s);
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < h_; ++y) out.push_back(row(y));
    return out;
  }

  int cursorX = 0, cursorY = 0;
  scr::Cursor cursorShape = scr::CursorHidden;
  int flushes = 0;
  int syncs = 0;
  // With keepFrames, the screen as it was each time a key was asked for.
  bool keepFrames = false;
  std::vector<std::vector<std::string>> frames;

 private:
  int w_, h_;
  std::vector<scr::Cell> cells_;
  std::deque<scr::Event> events_;
  std::deque<scr::Event> during_;
  size_t polled_ = 0;  // events handed out so far
  std::deque<std::pair<size_t, std::pair<int, int>>> laterSizes_;
};

// Files in memory. Names listed in failWrite fail to be written; a name in
// notRegular is a device that cannot be read.
class FakeFiles : public Files, public RecoveryStore {
 public:
  harbex::Result<std::shared_ptr<harbex::Reader>> readFile(const std::string& name) override {
    std::lock_guard lock(mu_);
    if (notRegular.count(name)) return harbex::makeError("not a regular file");
    auto it = files.find(name);
    if (it == files.end()) return harbex::makeError("no such file", harbex::ErrKind::NotExist);
    return std::shared_ptr<harbex::Reader>(std::make_shared<harbex::StringReader>(it->second));
  }
  harbex::Result<FileStamp> stat(const std::string& name) override {
    std::lock_guard lock(mu_);
    auto it = files.find(name);
    if (it == files.end()) return harbex::makeError("no such file", harbex::ErrKind::NotExist);
    return FileStamp{static_cast<std::int64_t>(it->second.size()), harbex::Time(std::chrono::seconds(stamps[name]))};
  }
  harbex::Result<std::string> writeFile(const std::string& name, const Producer& produce) override {
    harbex::StringWriter w;
    if (auto s = produce(w); !s) return s.error();
    std::lock_guard lock(mu_);
    if (failWrite.count(name)) return harbex::makeError("permission denied", harbex::ErrKind::Permission);
    files[name] = w.text();
    ++stamps[name];
    return name;
  }
  harbex::Result<std::string> appendFile(const std::string& name, const Producer& produce) override {
    harbex::StringWriter w;
    if (auto s = produce(w); !s) return s.error();
    std::lock_guard lock(mu_);
    if (failWrite.count(name)) return harbex::makeError("permission denied", harbex::ErrKind::Permission);
    files[name] += w.text();
    ++stamps[name];
    return name;
  }
  bool mayWrite(const std::string& name) override {
    std::lock_guard lock(mu_);
    return !readOnly.count(name);
  }
  RecoveryStore* recoveryStore() override { return keepsRecovery ? this : nullptr; }

  harbex::Status saveRecovery(const std::string& name, const Producer& produce) override {
    harbex::StringWriter w;
    if (auto s = produce(w); !s) return s;
    std::lock_guard lock(mu_);
    if (failRecovery) return harbex::makeError("no space left on device");
    copies[{name, session}] = w.text();
    return {};
  }
  harbex::Result<RecoveryCopy> loadRecovery(const std::string& name) override {
    std::lock_guard lock(mu_);
    for (auto& [key, text] : copies)
      if (key.first == name && key.second != session)
        return RecoveryCopy{std::make_shared<harbex::StringReader>(text), key.second, std::nullopt};
    return harbex::makeError("no recovery copy", harbex::ErrKind::NotExist);
  }
  harbex::Status removeRecovery(const std::string& name) override {
    std::lock_guard lock(mu_);
    copies.erase({name, session});
    return {};
  }
  harbex::Status discardRecovery(const std::string& name, const std::string& identity) override {
    std::lock_guard lock(mu_);
    copies.erase({name, identity});
    return {};
  }
  // This session's copy of a file, or nothing.
  std::optional<std::string> copyOf(const std::string& name, const std::string& who = "") {
    std::lock_guard lock(mu_);
    auto it = copies.find({name, who.empty() ? session : who});
    if (it == copies.end()) return std::nullopt;
    return it->second;
  }

  std::map<std::string, std::string> files;
  std::map<std::string, int> stamps;
  std::map<std::pair<std::string, std::string>, std::string> copies;
  std::set<std::string> failWrite, notRegular, readOnly;
  bool keepsRecovery = true;
  bool failRecovery = false;
  std::string session = "me";

 private:
  std::mutex mu_;
};

// The editor's lines joined by sep.
inline std::string linesOf(const Editor& ed, char sep) {
  std::string out;
  bool first = true;
  ed.lines().forEach(0, ed.lines().size(), [&](const Line& l, LineId) {
    if (!first) out += sep;
    first = false;
    out += toUtf8(l.text());
    return true;
  });
  return out;
}

// An editor on a fake screen of 40 x 10 and fake files.
struct EditorFixture {
  // screen and files stand before ed, which takes their addresses: they are built first and
  // destroyed last.
  FakeScreen screen{40, 10};
  FakeFiles files;
  Editor ed{&screen, &files};

  // Loads text as an unnamed, unmodified buffer.
  void load(std::string_view text) { ed.loadText(text); }
  // Types keys and runs the editor until they are used up.
  void type(std::string_view keys) {
    screen.type(keys);
    (void)ed.run();
  }
  // The buffer's lines joined by "\n".
  std::string text() const { return linesOf(ed, '\n'); }
  // The buffer's lines joined by "|", as tables of cases write them.
  std::string barred() const { return linesOf(ed, '|'); }
  Pos cursor() const { return ed.cursor(); }
};

}  // namespace brask::tests
