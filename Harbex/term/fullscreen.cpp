/*
 * Runs a full screen on a Tty. Drawing calls change front_, and flush has the painter compare it
 * with back_ and sends the difference in one write. Input goes the other way: readOnce queues the
 * events of one read, takeSignals adds size changes, and wait hands them to both polls. mu_ guards
 * the drawing side and inputMu_ the input side; a poll may take mu_ while it holds inputMu_, never
 * the reverse. create sends the set-up bytes and close, which runs once, sends the undo bytes.
 */
#include "Harbex/term/fullscreen.h"
#include "Harbex/term/osc52.h"

#include <array>
#include <string_view>
#include <tuple>


namespace harbex::term {

using namespace screen;
using namespace std::chrono_literals;

namespace {

// The time a lone Escape waits for the rest of a sequence.
constexpr auto kReadWait = 25ms;
// The longest one read of a device that cannot be woken waits: how soon a
// close on another thread is noticed, and a console window's new size that
// came with no event (the Windows console looks at its size when a read
// ends).
constexpr auto kSliceWait = 250ms;
// The longest one read waits at all (a day: any wait of the system's fits).
constexpr std::chrono::milliseconds kLongestWait = 24h;

// 1000 asks for presses and releases, 1002 adds drags, and 1006 selects the SGR form that sgrMouse
// reads.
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

// 0 for a missing number, which create takes as no size.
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

// Members are built in the order the class declares them: ti_ has to come before dec_ and
// settings_, and settings_ before painter_, since each is read by the next.
Screen::Screen(std::shared_ptr<Tty> device, Terminfo description, ScreenSettings settings)
    : ti_(std::move(description)),
      tty_(std::move(device)),
      keyDevice_(dynamic_cast<KeyTty*>(tty_.get())),
      dec_(newKeyDecoder(ti_)),
      settings_(fitted(settings, ti_)),
      painter_(ti_, settings_.caps.colors, settings_.shapes),
      input_(dec_) {}

Result<std::shared_ptr<Screen>> Screen::create(std::shared_ptr<Tty> device, Terminfo description,
                                               ScreenSettings settings) {
  std::shared_ptr<Screen> s(new Screen(std::move(device), std::move(description), settings));
  int cols = 0, rows = 0;
  if (Result<std::pair<int, int>> size = s->tty_->size(); size) std::tie(cols, rows) = *size;
  // A failed or zero size falls back to the description, then to 80 by 24.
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
    // Marks the close as done, so the destructor does not write undo bytes or restore the device a
    // second time.
    s->closed_ = true;
    std::call_once(s->closing_, [&] { s->closeResult_ = written.error(); });
    return written.error();
  }
  s->tty_->setUndoBytes(s->undoBytes(false));
  return s;
}

Screen::~Screen() { (void)close(); }

std::string Screen::setUpBytes() const {
  std::string out;
  // The switch comes before clear, so the alternate screen is cleared and the normal one keeps its
  // text.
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

// The caller holds mu_, except in create, where nobody else has the screen yet. The drawing is
// lost, so the program has to draw again after a resize event.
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
  // An equal cell leaves its row unmarked, so redrawing the same text costs no output.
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

void Screen::wake() {
  // Set before the device is woken: a read that returns early must find the flag, or the poll
  // would wait again.
  woken_.store(true);
  tty_->wake();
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
  // The first shape sent changes what has to be undone; the device learns it before the write that
  // carries the shape.
  if (painter_.shapeSent() && !shapeRegistered_) {
    shapeRegistered_ = true;
    tty_->setUndoBytes(undoBytes(true));
  }
  if (out.empty()) return {};
  Result<size_t> written = tty_->write(out);
  if (!written) {
    // Part of the frame may have arrived, so the painter must not build on it. Nothing is retried
    // here; sync has everything sent again.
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
  // Modes and picture go out in one write under the lock, so no flush can come between them.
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
      // From here flush fails, so no frame can follow the undo bytes.
      closed_ = true;
      shapeSent = painter_.shapeSent();
    }
    stop_.store(true);
    // A poll on another thread returns, and none reads the device after.
    tty_->wake();
    // Waits for a running poll to leave. mu_ is free again by now; held, it would deadlock with a
    // poll in takeSignals, which takes mu_ under inputMu_.
    std::lock_guard reading(inputMu_);

    Result<size_t> written = tty_->write(undoBytes(shapeSent));
    tty_->setUndoBytes("");
    Status restored = tty_->restore();
    closeResult_ = written ? restored : Status(written.error());
  });
  return closeResult_;
}

Result<Event> Screen::pollEvent() {
  for (;;) {
    Result<std::optional<Event>> got = wait(std::nullopt);
    if (!got) return got.error();
    // An empty result, as after wake, is no event, so the loop waits on.
    if (*got) return std::move(**got);
  }
}

Result<std::optional<Event>> Screen::pollEventFor(std::chrono::milliseconds timeout) {
  return wait(Clock::now() + timeout);
}

Result<std::optional<Event>> Screen::wait(std::optional<Clock::time_point> deadline) {
  std::lock_guard reading(inputMu_);
  // The device is read at least once, even when the deadline has passed.
  for (bool read = false;; read = true) {
    // Queued events go out before a stored error, so keys read before a failure are not lost.
    if (Result<std::optional<Event>> got = take(); !got || *got) return got;
    if (error_) return *error_;
    if (woken_.exchange(false)) return std::optional<Event>();
    takeSignals();
    if (!events_.empty()) continue;
    Clock::time_point now = Clock::now();
    // Held bytes are decoded as they are once the rest of their sequence
    // is late, whatever the caller's deadline.
    if (read && deadline && now >= *deadline && !input_.waiting()) return std::optional<Event>();
    Clock::time_point until = deadline ? *deadline : Clock::time_point::max();
    if (input_.waiting()) until = std::min(until, lastBytes_ + kReadWait);
    if (!tty_->canWake()) until = std::min(until, now + kSliceWait);
    readOnce(until);
  }
}

// The end of input once closing, else the next event, else nothing.
Result<std::optional<Event>> Screen::take() {
  // Comes before the queue: after a close, events still queued are not delivered.
  if (stop_.load()) return makeError("EOF", ErrKind::Eof);
  if (events_.empty()) return std::optional<Event>();
  Event ev = std::move(events_.front());
  events_.pop_front();
  return std::optional<Event>(std::move(ev));
}

void Screen::readOnce(Clock::time_point until) {
  Clock::time_point now = Clock::now();
  Clock::duration gap = until <= now ? Clock::duration::zero() : until - now;
  if (gap > kLongestWait) gap = kLongestWait;
  // Rounded up, as 0.4 ms left would otherwise be a wait of 0 and the poll would spin until the
  // deadline.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(gap);
  std::vector<Event> got;
  if (keyDevice_) {
    Result<std::vector<Event>> events = keyDevice_->readKeys(left);
    if (!events) {
      if (!error_) error_ = events.error();
      return;
    }
    got = std::move(*events);
  } else {
    std::array<char, 256> buf;
    Result<size_t> n = tty_->readTimeout(buf.data(), buf.size(), left);
    if (!n) {
      if (!error_) error_ = n.error();
      return;
    }
    now = Clock::now();
    if (*n > 0) {
      got = input_.feed(std::string_view(buf.data(), *n), false);
      lastBytes_ = now;
    } else if (input_.waiting() && now >= lastBytes_ + kReadWait) {
      // The rest of the sequence did not come in time, so the held bytes are decoded as final.
      got = input_.feed({}, true);
    }
  }
  for (Event& ev : got) events_.push_back(std::move(ev));
}

void Screen::takeSignals() {
  if (SignalQueue* continued = tty_->continued(); continued && continued->tryTake()) afterContinue();
  if (!tty_->resized().tryTake()) return;
  Result<std::pair<int, int>> size = tty_->size();
  if (!size || size->first <= 0 || size->second <= 0) return;
  {
    std::lock_guard lock(mu_);
    // A signal without a new size keeps the drawing and gives no event.
    if (closed_ || *size == std::pair{cols_, rows_}) return;
    resizeTo(size->first, size->second);
  }
  Event ev;
  ev.resize = true;
  events_.push_back(std::move(ev));
}

}  // namespace harbex::term
