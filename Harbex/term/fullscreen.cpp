#include "Harbex/term/fullscreen.h"
#include "Harbex/term/osc52.h"

#include <array>
#include <string_view>
#include <tuple>

#include "Harbex/term/input.h"

namespace harbex::term {

using namespace screen;
using namespace std::chrono_literals;

namespace {

constexpr size_t kQueueRoom = 64;
// How long one read waits: the time a lone Escape waits for the rest of a
// sequence, and how soon the input thread notices a close.
constexpr auto kReadWait = 25ms;
// How often the size thread looks whether the screen is closing.
constexpr auto kSizeWait = 100ms;

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";
constexpr std::string_view kDefaultShape = "\x1b[0 q";

// Colours need both colour sequences.
ScreenSettings fitted(ScreenSettings s, const Terminfo& ti) {
  if (ti.stringOf("setaf").empty() || ti.stringOf("setab").empty()) s.caps.colors = 0;
  return s;
}

int number(const Terminfo& ti, const std::string& name) {
  auto it = ti.numbers.find(name);
  return it == ti.numbers.end() ? 0 : it->second;
}

}  // namespace

Result<ScreenSettings> screenSettingsFor(const char* term, bool noColor) {
  std::string_view name = term ? term : "";
  if (name.empty()) return makeError("the terminal cannot show a full screen (TERM is not set)");
  if (name == "dumb") return makeError("the terminal cannot show a full screen (TERM=dumb)");
  ScreenSettings s;
  s.caps.colors = noColor ? 0 : 16;
  s.mouse = true;
  s.paste = true;
  if (name == "linux" || name.starts_with("linux-")) {
    // The Linux console has no alternate screen, and prints the final byte
    // of a cursor-shape sequence.
    s.alternateScreen = false;
    s.shapes = false;
  }
  return s;
}

Screen::Screen(std::shared_ptr<Tty> device, Terminfo description, ScreenSettings settings)
    : ti_(std::move(description)),
      tty_(std::move(device)),
      keyDevice_(dynamic_cast<KeyTty*>(tty_.get())),
      dec_(newKeyDecoder(ti_)),
      settings_(fitted(settings, ti_)),
      painter_(ti_, settings_.caps.colors, settings_.shapes) {}

Result<std::shared_ptr<Screen>> Screen::create(std::shared_ptr<Tty> device, Terminfo description,
                                               ScreenSettings settings) {
  std::shared_ptr<Screen> s(new Screen(std::move(device), std::move(description), settings));
  int cols = 0, rows = 0;
  if (Result<std::pair<int, int>> size = s->tty_->size(); size) std::tie(cols, rows) = *size;
  if (cols <= 0 || rows <= 0) {
    cols = number(s->ti_, "cols");
    rows = number(s->ti_, "lines");
  }
  if (cols <= 0 || rows <= 0) std::tie(cols, rows) = std::pair{80, 24};
  s->resizeTo(cols, rows);

  Result<size_t> written = s->tty_->write(s->setUpBytes());
  if (!written) {
    Status restored = s->tty_->restore();
    (void)restored;
    s->closed_ = true;
    std::call_once(s->closing_, [&] { s->closeResult_ = written.error(); });
    return written.error();
  }
  s->tty_->setUndoBytes(s->undoBytes(false));
  s->input_ = std::thread(&Screen::readInput, s.get());
  s->sizer_ = std::thread(&Screen::watchSize, s.get());
  return s;
}

Screen::~Screen() { (void)close(); }

std::string Screen::setUpBytes() const {
  std::string out;
  if (settings_.alternateScreen) out += ti_.stringOf("smcup");
  out += ti_.stringOf("smkx");
  out += ti_.stringOf("clear");
  if (settings_.mouse) out += kMouseOn;
  if (settings_.paste) out += kPasteOn;
  return out;
}

std::string Screen::undoBytes(bool shapeSent) const {
  std::string out = ti_.stringOf("sgr0");
  if (shapeSent) out += kDefaultShape;
  out += ti_.stringOf("cnorm");
  out += ti_.stringOf("rmkx");
  if (settings_.mouse) out += kMouseOff;
  if (settings_.paste) out += kPasteOff;
  out += ti_.stringOf(settings_.alternateScreen ? "rmcup" : "clear");
  return out;
}

void Screen::resizeTo(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  front_.assign(cells, Cell{});
  back_.assign(cells, Cell{});
  changedRows_.assign(static_cast<size_t>(rows), 0);
  full_ = true;
  painter_.forget();
}

void Screen::setCell(int col, int row, const Cell& cell) {
  std::lock_guard lock(mu_);
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  Cell& at = front_[static_cast<size_t>(row) * cols_ + col];
  if (at == cell) return;
  at = cell;
  changedRows_[static_cast<size_t>(row)] = 1;
}

void Screen::showCursor(int col, int row, Cursor shape) {
  std::lock_guard lock(mu_);
  cursor_ = CursorWish{col, row, shape};
}

std::pair<int, int> Screen::size() {
  std::lock_guard lock(mu_);
  return {cols_, rows_};
}

void Screen::sync() {
  std::lock_guard lock(mu_);
  full_ = true;
  painter_.forget();
}

Status Screen::flush() {
  std::lock_guard lock(mu_);
  return flushLocked();
}

void Screen::copyToClipboard(std::string_view text) {
  if (!settings_.caps.clipboard) return;
  std::lock_guard lock(mu_);
  clipboardOut_ += osc52(text);
}

Status Screen::flushLocked() {
  if (closed_) return makeError("the screen is closed");
  std::string out = std::move(clipboardOut_);
  clipboardOut_.clear();
  painter_.frame(front_, back_, cols_, rows_, full_, cursor_, out, &changedRows_);
  std::fill(changedRows_.begin(), changedRows_.end(), 0);
  full_ = false;
  if (painter_.shapeSent() && !shapeRegistered_) {
    shapeRegistered_ = true;
    tty_->setUndoBytes(undoBytes(true));
  }
  if (out.empty()) return {};
  Result<size_t> written = tty_->write(out);
  if (!written) {
    painter_.forget();
    return written.error();
  }
  return {};
}

// After a stop the terminal may have been used by others: set its modes up
// again and repaint what the program last drew.
void Screen::afterContinue() {
  std::lock_guard lock(mu_);
  if (closed_) return;
  full_ = true;
  painter_.forget();
  std::string out = setUpBytes();
  painter_.frame(front_, back_, cols_, rows_, true, cursor_, out);
  std::fill(changedRows_.begin(), changedRows_.end(), 0);
  full_ = false;
  (void)tty_->write(out);
}

Status Screen::close() {
  std::call_once(closing_, [this] {
    bool shapeSent;
    {
      std::lock_guard lock(mu_);
      closed_ = true;
      shapeSent = painter_.shapeSent();
    }
    {
      std::lock_guard lock(queueMu_);
      stop_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    tty_->resized().post();
    if (input_.joinable()) input_.join();
    if (sizer_.joinable()) sizer_.join();

    Result<size_t> written = tty_->write(undoBytes(shapeSent));
    tty_->setUndoBytes("");
    Status restored = tty_->restore();
    closeResult_ = written ? restored : Status(written.error());
  });
  return closeResult_;
}

Result<Event> Screen::pollEvent() {
  std::unique_lock lock(queueMu_);
  ready_.wait(lock, [this] { return stop_ || error_ || !events_.empty(); });
  Result<std::optional<Event>> got = take(lock);
  if (!got) return got.error();
  return std::move(**got);
}

Result<std::optional<Event>> Screen::pollEventFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(queueMu_);
  ready_.wait_for(lock, timeout, [this] { return stop_ || error_ || !events_.empty(); });
  return take(lock);
}

// The end of input once closing, else the next event, else the read error
// (which stays for every later call), else nothing.
Result<std::optional<Event>> Screen::take(std::unique_lock<std::mutex>& lock) {
  if (stop_) return makeError("EOF", ErrKind::Eof);
  if (!events_.empty()) {
    Event ev = std::move(events_.front());
    events_.pop_front();
    room_.notify_one();
    return std::optional<Event>(std::move(ev));
  }
  if (error_) return *error_;
  return std::optional<Event>();
}

bool Screen::stopping() {
  std::lock_guard lock(queueMu_);
  return stop_;
}

bool Screen::deliver(Event ev) {
  std::unique_lock lock(queueMu_);
  room_.wait(lock, [this] { return stop_ || events_.size() < kQueueRoom; });
  if (stop_) return false;
  events_.push_back(std::move(ev));
  ready_.notify_one();
  return true;
}

void Screen::fail(Error err) {
  std::lock_guard lock(queueMu_);
  if (!error_) error_ = std::move(err);
  ready_.notify_all();
}

void Screen::readInput() {
  InputDecoder input(dec_);
  std::array<char, 256> buf;
  while (!stopping()) {
    if (keyDevice_) {
      Result<std::vector<Event>> events = keyDevice_->readKeys(kReadWait);
      if (!events) return fail(events.error());
      for (Event& ev : *events) {
        if (!deliver(std::move(ev))) return;
      }
      continue;
    }
    Result<size_t> n = tty_->readTimeout(buf.data(), buf.size(), kReadWait);
    if (!n) return fail(n.error());
    for (Event& ev : input.feed(std::string_view(buf.data(), *n), *n == 0)) {
      if (!deliver(std::move(ev))) return;
    }
  }
}

void Screen::watchSize() {
  while (true) {
    while (!tty_->resized().waitFor(kSizeWait)) {
      if (stopping()) return;
    }
    if (stopping()) return;
    if (SignalQueue* continued = tty_->continued(); continued && continued->tryTake()) afterContinue();
    Result<std::pair<int, int>> size = tty_->size();
    if (!size || size->first <= 0 || size->second <= 0) continue;
    bool changed = false;
    {
      std::lock_guard lock(mu_);
      if (!closed_ && *size != std::pair{cols_, rows_}) {
        resizeTo(size->first, size->second);
        changed = true;
      }
    }
    if (changed) {
      Event ev;
      ev.resize = true;
      if (!deliver(std::move(ev))) return;
    }
  }
}

}  // namespace harbex::term
