// The shared recovery-copy writer: what it is given is written on its own
// thread, flush waits for it, and a failed write is reported once.
#include "Harbex/recovery.h"

#include <gtest/gtest.h>

#include <mutex>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace harbex {
namespace {

struct Recorder : Writer {
  std::string text;
  Result<size_t> write(std::string_view data) override {
    text += data;
    return data.size();
  }
};

TEST(RecoveryOwnerTest, ASessionKnowsWhetherItsWriterRuns) {
  std::string me = newRecoverySession();
  RecoveryOwner owner = recoveryOwner(me);
#ifndef _WIN32
  ASSERT_EQ(me.size(), 32u);
  EXPECT_EQ(owner.state, RecoveryOwner::Running);
  EXPECT_EQ(owner.pid, static_cast<long>(getpid()));
  // The same process id with another start time is a program that came
  // later: the writer has ended.
  std::string later = me;
  later[23] = later[23] == '0' ? '1' : '0';
  EXPECT_EQ(recoveryOwner(later).state, RecoveryOwner::Ended);
  EXPECT_EQ(recoveryOwner("7fffffff" + me.substr(8)).state, RecoveryOwner::Ended);
#endif
  // Identities of other forms (older sessions, made-up names) say nothing.
  for (const char* other : {"", "crashed", "0123456789abcdef", "zzzzzzzz0000000000000000aaaaaaaa"})
    EXPECT_EQ(recoveryOwner(other).state, RecoveryOwner::Unknown) << other;
}

TEST(RecoveryKeeperTest, WritesFlushesAndReportsFailures) {
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> written;
  bool fail = false;
  RecoveryKeeper keeper([&](const std::string& name, const Produce& write) -> Status {
    Recorder r;
    if (Status s = write(r); !s) return s;
    std::lock_guard lock(mu);
    if (fail) return makeError("disk full");
    written.emplace_back(name, r.text);
    return {};
  });
  keeper.flush();  // nothing pending: returns at once
  keeper.offer("a.txt", [](Writer& w) -> Status {
    (void)w.write("one");
    return {};
  });
  keeper.flush();
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(std::string("a.txt"), std::string("one")));
    fail = true;
  }
  EXPECT_FALSE(keeper.takeError());
  // Held back by the once-a-second limit, written at once by flush.
  keeper.offer("a.txt", [](Writer&) -> Status { return {}; });
  keeper.flush();
  auto e = keeper.takeError();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message, "disk full");
  EXPECT_FALSE(keeper.takeError());
}

}  // namespace
}  // namespace harbex
