/*
 * Checks how cmds, last and reset change together when lines are added and entries removed.
 */
#include "Qorsh/history.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

TEST(History, KeepsNonEmptyLinesOnceInARow) {
  History h;
  h.add("");
  h.add("dir");
  h.add("dir");
  h.add("cd x");
  h.add("dir");
  EXPECT_EQ(h.cmds, (std::vector<std::string>{"dir", "cd x", "dir"}));
  EXPECT_EQ(h.last, 2);
  EXPECT_TRUE(h.reset);
}

TEST(History, DropsTheOldestBeyondFifty) {
  History h;
  // 51 lines go in, so c0 is dropped and last ends on index 49.
  for (int i = 0; i <= 50; ++i) h.add("c" + std::to_string(i));
  ASSERT_EQ(h.size(), 50);
  EXPECT_EQ(h.cmds.front(), "c1");
  EXPECT_EQ(h.cmds.back(), "c50");
  EXPECT_EQ(h.last, 49);
}

TEST(History, RecalledLineRunAgainKeepsThePosition) {
  History h;
  for (auto s : {"a", "b", "c"}) h.add(s);
  // The position is on the older b; the new b is stored at index 3, but last stays 1.
  h.last = 1;
  h.reset = false;
  h.add("b");
  EXPECT_EQ(h.cmds, (std::vector<std::string>{"a", "b", "c", "b"}));
  EXPECT_EQ(h.last, 1);
  EXPECT_TRUE(h.reset);
}

TEST(History, RemoveMovesThePositionWithTheEntries) {
  struct Case {
    int last, removed, wantLast;
  };
  // Removing a at 0 takes c from 2 to 1; removing the entry at last leaves the position on its
  // successor, or on the new newest entry.
  for (auto c : {Case{2, 0, 1}, Case{0, 1, 0}, Case{2, 2, 1}, Case{1, 1, 1}}) {
    History h;
    for (auto s : {"a", "b", "c"}) h.add(s);
    h.last = c.last;
    h.remove(c.removed);
    EXPECT_EQ(h.last, c.wantLast) << c.last << " " << c.removed;
  }
  History one;
  one.add("a");
  one.remove(0);
  EXPECT_EQ(one.last, -1);
  EXPECT_FALSE(one.reset);
}

}  // namespace
}  // namespace qorsh
