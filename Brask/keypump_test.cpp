#include "Brask/keypump.h"

#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::FakeScreen;
namespace scr = harbex::screen;

Code keyOf(const std::optional<harbex::Result<ScreenEvent>>& ev) {
  if (!ev) return -1;
  if (!*ev) return -2;
  return (*ev)->key;
}

// The editor's next key as the editor takes it: from the pump while its
// thread runs or its queue holds keys, else from the screen itself. Where
// the thread stops reading after finish is a matter of timing; the keys and
// their order are not.
Code editorKey(KeyPump& pump, FakeScreen& screen) {
  if (auto ev = pump.next()) return keyOf(ev);
  auto ev = screen.pollEvent();
  if (!ev) return -2;
  return scr::codesOf(*ev).front();
}

TEST(KeyPump, KeysTypedDuringACommandComeAfterInOrder) {
  FakeScreen screen(20, 5);
  screen.type("ab<C-c>cd");
  KeyPump pump(&screen);
  std::shared_ptr<InterruptSignal> sig = pump.start();
  // The command reads one key; Ctrl-C interrupts it.
  auto first = pump.commandKey();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->key, 'a');
  EXPECT_TRUE(sig->waitPast(0));
  pump.finish();
  EXPECT_FALSE(pump.commandKey());
  // The rest is the editor's, without the press that interrupted, and the
  // end of input stays.
  EXPECT_EQ(editorKey(pump, screen), 'b');
  EXPECT_EQ(editorKey(pump, screen), 'c');
  EXPECT_EQ(editorKey(pump, screen), 'd');
  EXPECT_EQ(editorKey(pump, screen), -2);
  EXPECT_EQ(editorKey(pump, screen), -2);
}

TEST(KeyPump, TheEndOfInputStopsTheCommand) {
  // The terminal is gone: nobody could stop the command any more, so it is
  // interrupted and, if need be, killed (two presses).
  FakeScreen screen(20, 5);
  KeyPump pump(&screen);
  std::shared_ptr<InterruptSignal> sig = pump.start();
  EXPECT_EQ(sig->waitPast(1), 2);
  pump.finish();
  // The end of input stays for the editor.
  EXPECT_EQ(keyOf(pump.next()), -2);
  EXPECT_EQ(keyOf(pump.next()), -2);
  // A later command gets no keys, and nothing interrupts it.
  std::shared_ptr<InterruptSignal> again = pump.start();
  EXPECT_FALSE(pump.commandKey());
  pump.finish();
  EXPECT_EQ(again->waitPast(0), std::nullopt);
}

TEST(KeyPump, IdleAfterTheQueueIsEmpty) {
  FakeScreen screen(20, 5);
  KeyPump pump(&screen);
  // Never started: the editor reads the screen itself.
  EXPECT_EQ(keyOf(pump.next()), -1);
}

TEST(InterruptSignal, CountsPressesUntilClosed) {
  InterruptSignal sig;
  sig.raise();
  sig.raise();
  EXPECT_EQ(sig.waitPast(0), 2);
  sig.close();
  sig.raise();
  EXPECT_EQ(sig.count(), 2);
  EXPECT_EQ(sig.waitPast(2), std::nullopt);
}

}  // namespace
}  // namespace brask
