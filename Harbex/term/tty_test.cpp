/*
 * Checks SignalQueue alone: a second post is dropped, and a wait ends on time-out or on another
 * thread's post.
 */
#include "Harbex/term/tty.h"

#include <gtest/gtest.h>

#include <thread>

namespace harbex::term {
namespace {

using namespace std::chrono_literals;

TEST(SignalQueueTest, HoldsOneToken) {
  SignalQueue q;
  EXPECT_FALSE(q.tryTake());
  q.post();
  q.post();
  EXPECT_TRUE(q.tryTake());
  EXPECT_FALSE(q.tryTake());
}

TEST(SignalQueueTest, WaitEndsOnPostOrTimeOut) {
  SignalQueue q;
  EXPECT_FALSE(q.waitFor(10ms));
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    q.post();
  });
  // The limit is generous for slow machines; the post normally ends the wait.
  EXPECT_TRUE(q.waitFor(5000ms));
  poster.join();
  EXPECT_FALSE(q.tryTake());
}

}  // namespace
}  // namespace harbex::term
