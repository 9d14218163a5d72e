/*
 * Checks Screen against a device kept in memory. A test types bytes, makes reads or writes fail or
 * changes the size through FakeDevice, then compares the events polled and the exact bytes
 * written. The device's mutex lets a second thread resize or close while a poll waits in
 * readTimeout. Frame tests flush once, discard those bytes with takeWritten and look at the next
 * frame alone. The expected strings follow ansiTerminfo and the order in which setUpBytes,
 * undoBytes and the painter put their sequences.
 */
#include "Harbex/term/fullscreen.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace harbex::term {
namespace {

using namespace screen;
using namespace std::chrono_literals;

// A terminal device for screens: the test types bytes that a poll reads,
// changes the size, and looks at what was written.
class FakeDevice : public Tty {
 public:
  Result<size_t> readTimeout(char* buf, size_t len, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mu_);
    // Counted per call, so that a test can tell one long wait from many short ones.
    reads++;
    arrived_.wait_for(lock, timeout, [this] { return !input_.empty() || readError_ || woken_; });
    // A wake uses up the read and leaves typed bytes for the next one. The flag stays set until a
    // read sees it, so a wake that comes before the read still counts.
    if (std::exchange(woken_, false)) return size_t{0};
    if (!input_.empty()) {
      size_t n = std::min(len, input_.size());
      input_.copy(buf, n);
      input_.erase(0, n);
      return n;
    }
    // Typed bytes come first, and the error is kept, so reads go on failing once the input is used
    // up.
    if (readError_) return *readError_;
    return size_t{0};
  }
  SignalQueue& resized() override { return resized_; }
  void wake() override {
    std::lock_guard lock(mu_);
    woken_ = true;
    arrived_.notify_all();
  }
  // With true the screen does not cut its waits into slices of 250 ms.
  bool canWake() const override { return true; }
  Status restore() override {
    std::lock_guard lock(mu_);
    restores++;
    return restoreResult;
  }
  Result<std::pair<int, int>> size() override {
    std::lock_guard lock(mu_);
    return reportedSize;
  }
  Result<size_t> write(std::string_view data) override {
    std::lock_guard lock(mu_);
    writes++;
    if (writeError) return *writeError;
    written.append(data);
    return data.size();
  }
  void setUndoBytes(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    // Replaces what was registered before, so undo shows the last registration only.
    undo = bytes;
  }

  void type(std::string_view bytes) {
    std::lock_guard lock(mu_);
    input_ += bytes;
    arrived_.notify_all();
  }
  void failReads(Error err) {
    std::lock_guard lock(mu_);
    readError_ = std::move(err);
    arrived_.notify_all();
  }
  void resize(int cols, int rows) {
    {
      std::lock_guard lock(mu_);
      // The size is in place before the signal is posted, so a poll that takes the signal finds
      // the new one. The lock ends with this block because wake takes mu_ again.
      reportedSize = std::pair{cols, rows};
    }
    resized_.post();
    wake();
  }
  std::mutex& mu() { return mu_; }
  std::string takeWritten() {
    std::lock_guard lock(mu_);
    return std::exchange(written, "");
  }

  // Read and changed under mu_ once a screen runs.
  std::string written;
  std::string undo;
  int writes = 0;
  int restores = 0;
  int reads = 0;
  std::optional<Error> writeError;
  Status restoreResult;
  Result<std::pair<int, int>> reportedSize = std::pair{10, 4};

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::string input_;
  std::optional<Error> readError_;
  bool woken_ = false;
  SignalQueue resized_;
};

ScreenSettings settings(int colors = 16) {
  ScreenSettings s;
  s.caps.colors = colors;
  s.mouse = true;
  s.paste = true;
  return s;
}

std::shared_ptr<Screen> openOn(const std::shared_ptr<FakeDevice>& dev, ScreenSettings s = settings()) {
  Result<std::shared_ptr<Screen>> screen = Screen::create(dev, ansiTerminfo(), s);
  EXPECT_TRUE(screen) << (screen ? "" : screen.error().message);
  // Null after a failure, so callers test the pointer before they use it.
  return screen ? *screen : nullptr;
}

// A cell with default colours unless given; in these tests the character 0 marks the right half of
// a wide one.
Cell C(char32_t r, Color fg = ColorDefault, Color bg = ColorDefault, Attr attr = 0) { return Cell{r, fg, bg, attr}; }

// The first 8 bytes switch to the alternate screen, and the last 8 of kUndo switch back; tests cut
// them off by that count.
const std::string kSetUp = "\x1b[?1049h\x1b[?1h\x1b=\x1b[H\x1b[2J\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
const std::string kUndo = "\x1b[m\x1b[?25h\x1b[?1l\x1b>\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[?1049l";

TEST(ScreenTest, OpenFirstFrameAndClose) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  EXPECT_EQ(dev->takeWritten(), kSetUp);
  EXPECT_EQ(dev->undo, kUndo);
  EXPECT_EQ(s->size(), (std::pair{10, 4}));
  EXPECT_EQ(s->caps(), (Caps{16, false, false}));

  // The first frame clears the screen; an empty drawing needs nothing else.
  ASSERT_TRUE(s->flush());
  EXPECT_EQ(dev->takeWritten(), "\x1b[?25l\x1b[m\x1b[H\x1b[2J");

  ASSERT_TRUE(s->close());
  EXPECT_EQ(dev->takeWritten(), kUndo);
  EXPECT_EQ(dev->restores, 1);
  EXPECT_EQ(dev->undo, "");
  // Closing again gives the same result and writes nothing more.
  dev->restoreResult = makeError("ignored");
  // Still true although the device would now report an error: the first result was stored.
  EXPECT_TRUE(s->close());
  EXPECT_EQ(dev->takeWritten(), "");
  EXPECT_EQ(dev->restores, 1);
  Status flushed = s->flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().message, "the screen is closed");
  Result<Event> ev = s->pollEvent();
  ASSERT_FALSE(ev);
  EXPECT_TRUE(ev.error().is(ErrKind::Eof));
}

TEST(ScreenTest, WithoutAlternateScreenClosingClears) {
  auto dev = std::make_shared<FakeDevice>();
  ScreenSettings linux = *screenSettingsFor("linux", true);
  auto s = openOn(dev, linux);
  ASSERT_TRUE(s);
  // No alternate screen: set-up lacks the switch, and the undo bytes below end with home and clear
  // instead of the switch back.
  EXPECT_EQ(dev->takeWritten(), kSetUp.substr(8));
  s->showCursor(1, 1, CursorBlock);
  ASSERT_TRUE(s->flush());
  EXPECT_EQ(dev->takeWritten().find(" q"), std::string::npos);  // no cursor shapes there
  ASSERT_TRUE(s->close());
  EXPECT_EQ(dev->takeWritten(), kUndo.substr(0, kUndo.size() - 8) + "\x1b[H\x1b[2J");
}

// One frame after a setup frame: the bytes it writes.
struct FrameCase {
  const char* what;
  std::function<void(Screen&)> before;
  std::function<void(Screen&)> change;
  // The bytes of the second frame only. Empty means that the device must not be written to at all.
  std::string want;
  int colors = 16;
};

TEST(ScreenTest, FrameBytes) {
  // Cells are given as column and row from 0, the sequences as row and column from 1: cell (4, 1)
  // is addressed by ESC [2;5H. ESC 7 and ESC 8 save and restore the cursor around a change made
  // elsewhere.
  const FrameCase cases[] = {
      {"one cell, cursor hidden", [](Screen&) {}, [](Screen& s) { s.setCell(4, 1, C('x')); }, "\x1b[2;5Hx"},
      {"one cell, cursor elsewhere", [](Screen& s) { s.showCursor(0, 0, CursorUnderline); },
       [](Screen& s) { s.setCell(4, 1, C('x')); }, "\x1b" "7\x1b[2;5Hx\x1b" "8"},
      {"one cell, cursor moving on", [](Screen& s) { s.showCursor(0, 0, CursorUnderline); },
       [](Screen& s) {
         s.setCell(4, 1, C('x'));
         s.showCursor(0, 2, CursorUnderline);
       },
       "\x1b[2;5Hx\x1b[3;1H"},
      {"typing at the cursor", [](Screen& s) { s.showCursor(4, 1, CursorUnderline); },
       [](Screen& s) {
         // The cursor already stands on the cell and x moves it to column 5, where it is wanted,
         // so one byte will do.
         s.setCell(4, 1, C('x'));
         s.showCursor(5, 1, CursorUnderline);
       },
       "x"},
      {"nothing changed", [](Screen& s) { s.setCell(1, 1, C('a', ColorRed)); s.showCursor(3, 3, CursorBlock); },
       [](Screen&) {}, ""},
      {"the same cell again", [](Screen& s) { s.setCell(1, 1, C('a')); }, [](Screen& s) { s.setCell(1, 1, C('a')); },
       ""},
      {"a colour", [](Screen&) {}, [](Screen& s) { s.setCell(0, 0, C('x', ColorLightBlue)); }, "\x1b[94mx"},
      {"colours and attributes in one sequence", [](Screen&) {},
       [](Screen& s) { s.setCell(0, 0, C('x', ColorRed, ColorBlue, AttrBold | AttrUnderline)); },
       "\x1b[1;4;31;44mx"},
      {"a colour change keeps the rest",
       [](Screen& s) { s.setCell(0, 0, C('x', ColorRed, ColorBlue, AttrBold)); },
       [](Screen& s) { s.setCell(1, 0, C('y', ColorGreen, ColorBlue, AttrBold)); }, "\x1b[32my"},
      {"back to the default colour resets",
       [](Screen& s) { s.setCell(0, 0, C('x', ColorRed, ColorDefault, AttrBold)); },
       [](Screen& s) { s.setCell(1, 0, C('y', ColorDefault, ColorDefault, AttrBold)); }, "\x1b[0;1my"},
      {"eight colours", [](Screen&) {}, [](Screen& s) { s.setCell(0, 0, C('x', ColorLightBlue)); },
       "\x1b[34mx", 8},
      {"light blue looks like blue with eight", [](Screen& s) { s.setCell(0, 0, C('x', ColorBlue)); },
       [](Screen& s) { s.setCell(0, 0, C('x', ColorLightBlue)); }, "", 8},
      {"no colours", [](Screen&) {},
       [](Screen& s) { s.setCell(0, 0, C('x', ColorRed, ColorBlue, AttrReverse)); }, "\x1b[7mx", 0},
      {"C1 and C0 controls", [](Screen&) {},
       [](Screen& s) {
         // 0x9b alone is CSI in the C1 set, 0x1b is ESC and 0x7f is DEL; sent as they are they
         // could act as commands, so a question mark stands for each.
         s.setCell(0, 0, C(0x9b));
         s.setCell(1, 0, C(0x1b));
         s.setCell(2, 0, C(0x7f));
       },
       "???"},  // the cursor is at the top left after the first frame
      {"a combining mark", [](Screen&) {}, [](Screen& s) { s.setCell(0, 0, C(0x301)); }, "?"},
      {"a wide character", [](Screen&) {},
       [](Screen& s) {
         s.setCell(3, 0, C(U'中'));
         s.setCell(4, 0, C(0));
       },
       "\x1b[1;4H中"},
      {"a wide character without its right half", [](Screen&) {},
       [](Screen& s) {
         s.setCell(3, 0, C(U'中'));
         // Without the 0 cell the wide character would cover b, so it is replaced by a question
         // mark.
         s.setCell(4, 0, C('b'));
       },
       "\x1b[1;4H?b"},
      {"a wide character in the last column", [](Screen& s) { s.setCell(9, 0, C('a')); },
       [](Screen& s) { s.setCell(9, 0, C(U'中')); }, "\x1b[1;10H "},
      {"overwriting the right half redraws the pair",
       [](Screen& s) {
         s.setCell(3, 0, C(U'中'));
         s.setCell(4, 0, C(0));
       },
       [](Screen& s) {
         s.setCell(3, 0, C('a'));
         s.setCell(4, 0, C('b'));
       },
       "\x1b[1;4Hab"},
      {"overwriting the left half redraws the right half",
       [](Screen& s) {
         // Only the left cell changes below, yet column 4 is sent too: its 0 has no left half any
         // more and becomes a space.
         s.setCell(3, 0, C(U'中'));
         s.setCell(4, 0, C(0));
       },
       [](Screen& s) { s.setCell(3, 0, C('a')); }, "\x1b[1;4Ha "},
      {"a right half in column 0 is a blank", [](Screen&) {},
       [](Screen& s) { s.setCell(0, 2, C(0, ColorDefault, ColorRed)); }, "\x1b[3;1H\x1b[41m "},
      {"two runs hide the cursor", [](Screen& s) { s.showCursor(0, 0, CursorUnderline); },
       [](Screen& s) {
         // Two changes apart from each other need two cursor moves, so the cursor is hidden
         // meanwhile, saved before and restored after.
         s.setCell(1, 1, C('x'));
         s.setCell(5, 2, C('y'));
       },
       "\x1b[?25l\x1b" "7\x1b[2;2Hx\x1b[3;6Hy\x1b" "8\x1b[?25h"},
      {"the end of a row is not a way to the next", [](Screen&) {},
       [](Screen& s) {
         // A terminal holds the cursor at the margin after the last column, so cell (0, 3) gets a
         // move of its own although it comes next.
         s.setCell(9, 2, C('x'));
         s.setCell(0, 3, C('y'));
         s.setCell(9, 3, C('z'));
       },
       "\x1b[3;10Hx\x1b[4;1Hy\x1b[4;10Hz"},
      {"a cursor shape is sent once", [](Screen& s) { s.showCursor(2, 2, CursorBlock); },
       [](Screen& s) { s.showCursor(2, 3, CursorBlock); }, "\x1b[4;3H"},
      {"hiding the cursor", [](Screen& s) { s.showCursor(2, 2, CursorBlock); },
       [](Screen& s) { s.showCursor(2, 2, CursorHidden); }, "\x1b[?25l"},
      {"sync repaints", [](Screen& s) { s.setCell(2, 1, C('q')); }, [](Screen& s) { s.sync(); },
       "\x1b[?25l\x1b[m\x1b[H\x1b[2J\x1b[2;3Hq"},
  };
  for (const FrameCase& c : cases) {
    // A new device and screen for each case, so no style, cursor or cell carries over.
    auto dev = std::make_shared<FakeDevice>();
    auto s = openOn(dev, settings(c.colors));
    ASSERT_TRUE(s);
    c.before(*s);
    ASSERT_TRUE(s->flush());
    dev->takeWritten();
    int writes = dev->writes;
    c.change(*s);
    ASSERT_TRUE(s->flush()) << c.what;
    EXPECT_EQ(dev->takeWritten(), c.want) << c.what;
    if (c.want.empty()) {
      // takeWritten cannot tell an empty write from none; the count can.
      EXPECT_EQ(dev->writes, writes) << c.what << ": an empty frame is no write";
    }
  }
}

TEST(ScreenTest, OneCellCostsLittle) {
  auto dev = std::make_shared<FakeDevice>();
  dev->reportedSize = std::pair{200, 60};
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  s->showCursor(0, 0, CursorBlock);
  ASSERT_TRUE(s->flush());
  dev->takeWritten();
  s->setCell(98, 30, C('x'));
  ASSERT_TRUE(s->flush());
  // By the form seen in FrameBytes this is ESC 7, ESC [31;99H, x and ESC 8: 2 + 8 + 1 + 2 = 13
  // bytes.
  EXPECT_LE(dev->takeWritten().size(), 17u);
}

TEST(ScreenTest, ShapeIsUndoneOnClose) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  s->showCursor(1, 1, CursorUnderline);
  ASSERT_TRUE(s->flush());
  EXPECT_NE(dev->takeWritten().find("\x1b[3 q"), std::string::npos);
  // The shape reset goes in behind the 3 bytes of the style reset, the place undoBytes gives it.
  const std::string withShape = "\x1b[m\x1b[0 q" + kUndo.substr(3);
  EXPECT_EQ(dev->undo, withShape);
  ASSERT_TRUE(s->close());
  EXPECT_EQ(dev->takeWritten(), withShape);
}

TEST(ScreenTest, EventsKeysMouseAndPaste) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  // Gives four events. The report 0;3;2 is a press at x 2, y 1; the tab and the carriage return
  // stay text inside the paste; the parameter 5 is Ctrl.
  dev->type("a\x1b[<0;3;2M\x1b[200~x\ty\rz\x1b[201~\x1b[1;5A");
  std::vector<Event> got;
  for (int i = 0; i < 4; i++) {
    Result<Event> ev = s->pollEvent();
    ASSERT_TRUE(ev);
    got.push_back(*ev);
  }
  Event mouse = keyEvent(KeyMouse);
  mouse.x = 2;
  mouse.y = 1;
  Event paste = keyEvent(KeyPaste);
  paste.text = "x\ty\rz";
  EXPECT_EQ(got, (std::vector<Event>{runeEvent('a'), mouse, paste, keyEvent(KeyUp, ModCtrl)}));

  // A lone Escape counts once no more bytes come.
  dev->type("\x1b");
  // The first read leaves the ESC held in the decoder; a later read with no bytes, 25 ms on, turns
  // it into the key.
  Result<Event> ev = s->pollEvent();
  ASSERT_TRUE(ev);
  EXPECT_EQ(*ev, keyEvent(KeyEscape));

  Result<std::optional<Event>> none = s->pollEventFor(30ms);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  // A look that does not wait still reads what has come.
  dev->type("q");
  Result<std::optional<Event>> now = s->pollEventFor(0ms);
  ASSERT_TRUE(now);
  EXPECT_EQ(*now, std::optional<Event>(runeEvent('q')));
}

TEST(ScreenTest, ReadErrorStays) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  dev->type("k");
  // Bytes and error are both pending before the first poll, so the order of delivery is what is
  // tested.
  dev->failReads(makeError("the terminal was hung up", ErrKind::Eof));
  Result<Event> ev = s->pollEvent();
  ASSERT_TRUE(ev);  // what came before the error first
  EXPECT_EQ(*ev, runeEvent('k'));
  // Twice, since the screen stores the error and must give it again.
  for (int i = 0; i < 2; i++) {
    ev = s->pollEvent();
    ASSERT_FALSE(ev);
    EXPECT_EQ(ev.error().message, "the terminal was hung up");
  }
}

TEST(ScreenTest, ResizeGivesOneEventAndARepaint) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  s->setCell(1, 1, C('a'));
  ASSERT_TRUE(s->flush());
  dev->takeWritten();
  dev->resize(20, 6);
  Result<Event> ev = s->pollEvent();
  ASSERT_TRUE(ev);
  Event resize;
  resize.resize = true;
  EXPECT_EQ(*ev, resize);
  EXPECT_EQ(s->size(), (std::pair{20, 6}));
  s->setCell(19, 5, C('z'));  // the drawing buffer was emptied and has the new size
  ASSERT_TRUE(s->flush());
  // No a in the repaint: the resize emptied the drawing, and only z was drawn since.
  EXPECT_EQ(dev->takeWritten(), "\x1b[?25l\x1b[m\x1b[H\x1b[2J\x1b[6;20Hz");
  // The same size again is no change.
  dev->resize(20, 6);
  Result<std::optional<Event>> none = s->pollEventFor(150ms);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

// Waiting costs one read of the device, however long it lasts; a close on
// another thread ends it, and a size change wakes it.
TEST(ScreenTest, OneWaitPerPollAndCloseEndsIt) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  Result<std::optional<Event>> none = s->pollEventFor(300ms);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  {
    std::lock_guard lock(dev->mu());
    // The wait is longer than one 250 ms slice, so slicing would show as a second read.
    EXPECT_EQ(dev->reads, 1);
  }

  std::thread resizer([&] {
    std::this_thread::sleep_for(50ms);
    dev->resize(30, 8);
  });
  Result<Event> ev = s->pollEvent();
  // Joined before the assertion: a failed ASSERT returns, and destroying a thread not yet joined
  // ends the program.
  resizer.join();
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->resize);

  std::thread closer([&] {
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(s->close());
  });
  auto began = std::chrono::steady_clock::now();
  ev = s->pollEvent();
  closer.join();
  ASSERT_FALSE(ev);
  EXPECT_TRUE(ev.error().is(ErrKind::Eof));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  EXPECT_EQ(dev->restores, 1);
}

TEST(ScreenTest, SizeFallsBack) {
  auto dev = std::make_shared<FakeDevice>();
  dev->reportedSize = makeError("no size");
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size(), (std::pair{80, 24}));  // the description's cols and lines
  Terminfo ti = ansiTerminfo();
  // Takes cols and lines out of the description, which leaves only the built-in 80 by 24. A size
  // of 0 by 0 is refused like an error.
  ti.numbers.clear();
  dev = std::make_shared<FakeDevice>();
  dev->reportedSize = std::pair{0, 0};
  Result<std::shared_ptr<Screen>> bare = Screen::create(dev, ti, settings());
  ASSERT_TRUE(bare);
  EXPECT_EQ((*bare)->size(), (std::pair{80, 24}));
}

TEST(ScreenTest, FailedSetUpRestoresTheDevice) {
  auto dev = std::make_shared<FakeDevice>();
  dev->writeError = makeError("cannot write to the terminal");
  Result<std::shared_ptr<Screen>> s = Screen::create(dev, ansiTerminfo(), settings());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "cannot write to the terminal");
  // Once, although the failed screen is destroyed as well: create marks it closed.
  EXPECT_EQ(dev->restores, 1);
}

TEST(ScreenTest, FailedFrameIsRepairedBySync) {
  auto dev = std::make_shared<FakeDevice>();
  auto s = openOn(dev);
  ASSERT_TRUE(s);
  // Uses up the first full frame, so the failing flush carries a single cell.
  ASSERT_TRUE(s->flush());
  dev->writeError = makeError("cannot write to the terminal");
  s->setCell(0, 0, C('a'));
  Status flushed = s->flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().message, "cannot write to the terminal");
  dev->writeError.reset();
  dev->takeWritten();
  s->sync();
  ASSERT_TRUE(s->flush());
  EXPECT_EQ(dev->takeWritten(), "\x1b[?25l\x1b[m\x1b[H\x1b[2Ja");
}

TEST(ScreenTest, DescriptionWithoutColours) {
  Terminfo ti = ansiTerminfo();
  // One of the two colour strings is enough to miss: setaf is still there, yet no colours are
  // offered.
  ti.strings.erase("setab");
  auto dev = std::make_shared<FakeDevice>();
  Result<std::shared_ptr<Screen>> s = Screen::create(dev, ti, settings());
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)->caps().colors, 0);
}

TEST(ScreenSettingsTest, FromTermAndNoColor) {
  struct Case {
    const char* term;
    bool noColor;
    std::optional<std::string> error;
    int colors = 16;
    bool alternate = true;
    bool shapes = true;
  };
  const Case cases[] = {
      {nullptr, false, "the terminal cannot show a full screen (TERM is not set)"},
      {"", false, "the terminal cannot show a full screen (TERM is not set)"},
      {"dumb", false, "the terminal cannot show a full screen (TERM=dumb)"},
      {"xterm-256color", false, std::nullopt},
      {"screen", true, std::nullopt, 0},
      {"linux", false, std::nullopt, 16, false, false},
  };
  for (const Case& c : cases) {
    Result<ScreenSettings> s = screenSettingsFor(c.term, c.noColor);
    // std::string cannot be built from a null pointer, and the first case has one.
    std::string term = c.term ? c.term : "(none)";
    if (c.error) {
      ASSERT_FALSE(s) << term;
      EXPECT_EQ(s.error().message, *c.error);
      continue;
    }
    ASSERT_TRUE(s) << term;
    EXPECT_EQ(s->caps, (Caps{c.colors, false, false})) << term;
    EXPECT_TRUE(s->mouse && s->paste) << term;
    EXPECT_EQ(s->alternateScreen, c.alternate) << term;
    EXPECT_EQ(s->shapes, c.shapes) << term;
  }
}

}  // namespace
}  // namespace harbex::term
