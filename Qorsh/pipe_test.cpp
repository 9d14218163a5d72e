/*
 * Runs the two ends of a pipe on separate threads and checks byte order, waiting and the effect of
 * closing. A write blocks until it is read, so each writer needs its own thread, and the tests
 * join it before they finish. Expected failures come from closing or dropping the reader.
 */
#include "Qorsh/pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace qorsh {
namespace {

std::string drain(harbex::Reader& r, size_t chunk = 7) {
  std::string out;
  char buf[64];
  for (;;) {
    auto n = r.read(buf, std::min(chunk, sizeof buf));
    if (!n || *n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

TEST(Pipe, CarriesBytesInOrderUntilWriterCloses) {
  auto p = makePipe();
  std::thread writer([w = p.w] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(w->write("line " + std::to_string(i) + "\n"));
    w->close();
  });
  std::string got = drain(*p.r);
  writer.join();
  std::string want;
  for (int i = 0; i < 100; ++i) want += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(got, want);
}

TEST(Pipe, WriteReturnsOnlyAfterReaderTookEverything) {
  auto p = makePipe();
  std::atomic<bool> written{false};
  std::thread writer([&] {
    EXPECT_TRUE(p.w->write("abcdef"));
    written = true;
  });
  char buf[3];
  ASSERT_EQ(*p.r->read(buf, 3), 3u);
  // Three of the six bytes are still on offer; the pause gives a write that returned too early
  // time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(written);
  ASSERT_EQ(*p.r->read(buf, 3), 3u);
  writer.join();
  EXPECT_TRUE(written);
}

TEST(Pipe, ClosedReaderFailsWaitingAndLaterWrites) {
  auto p = makePipe();
  std::thread writer([w = p.w] {
    auto first = w->write("never read");
    EXPECT_FALSE(first.ok());
    EXPECT_FALSE(w->write("again").ok());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  p.r->close();
  writer.join();
}

TEST(Pipe, DroppingTheReaderReleasesTheWriter) {
  auto p = makePipe();
  auto w = p.w;
  std::thread writer([w] { EXPECT_FALSE(w->write("x").ok()); });
  // Drops the last reference to the reader, whose destructor closes it; the copy w keeps the
  // writer alive.
  p = Pipe{};
  writer.join();
}

TEST(Pipe, ClosedWriterGivesEndOfInput) {
  auto p = makePipe();
  p.w->close();
  char buf[4];
  auto n = p.r->read(buf, sizeof buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 0u);
}

TEST(Pipe, ConcurrentWritesArriveWhole) {
  auto p = makePipe();
  std::thread a([w = p.w] {
    for (int i = 0; i < 50; ++i) (void)w->write("aaaa");
  });
  std::thread b([w = p.w] {
    for (int i = 0; i < 50; ++i) (void)w->write("bbbb");
  });
  std::thread closer([&] {
    // Closing has to wait for both writers, since writes after it would fail, and drain ends only
    // once the pipe is closed.
    a.join();
    b.join();
    p.w->close();
  });
  std::string got = drain(*p.r, 64);
  closer.join();
  // Two writers times 50 writes times 4 bytes; each aligned group of four must then hold a single
  // letter.
  ASSERT_EQ(got.size(), 400u);
  for (size_t i = 0; i < got.size(); i += 4) {
    EXPECT_EQ(got.substr(i, 4), std::string(4, got[i])) << i;
  }
}

}  // namespace
}  // namespace qorsh
