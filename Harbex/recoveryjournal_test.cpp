// The journal beside a recovery copy: records read back as written, a torn
// or damaged record ends the journal, and edits replay onto their base.
#include "Harbex/recoveryjournal.h"

#include <gtest/gtest.h>

namespace harbex {
namespace {

const RecoveryBase kBase{RecoveryBase::File, 12, 0x1122334455667788ULL, 1700000000123456789LL};
const std::vector<RecoveryEdit> kEdits = {{0, 0, "new first\n"}, {2, 1, "two\nlines\n"}, {5, 0, ""}};

std::string journalOf(const RecoveryBase& base, const std::vector<RecoveryEdit>& edits) {
  std::string j = baseRecord(base);
  for (const RecoveryEdit& e : edits) j += editRecord(e);
  return j;
}

TEST(RecoveryJournalTest, ReadsBackWhatWasWritten) {
  auto j = readJournal(journalOf(kBase, kEdits));
  ASSERT_TRUE(j);
  EXPECT_EQ(j->base, kBase);
  EXPECT_EQ(j->edits, kEdits);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the standard check value
}

TEST(RecoveryJournalTest, ATornOrDamagedRecordEndsTheJournal) {
  std::string whole = journalOf(kBase, kEdits);
  size_t lastStart = journalOf(kBase, {kEdits[0], kEdits[1]}).size();
  // Cut anywhere in the last record: the records before it hold.
  for (size_t cut = lastStart; cut < whole.size(); ++cut) {
    auto j = readJournal(whole.substr(0, cut));
    ASSERT_TRUE(j) << cut;
    EXPECT_EQ(j->edits, (std::vector<RecoveryEdit>{kEdits[0], kEdits[1]})) << cut;
  }
  // A changed byte in the second edit's payload or checksum: only the first
  // edit is left, whatever follows.
  size_t second = journalOf(kBase, {kEdits[0]}).size();
  for (size_t at : {second + 5, second + 8, second + 20}) {
    std::string bad = whole;
    bad[at] ^= 0x40;
    auto j = readJournal(bad);
    ASSERT_TRUE(j) << at;
    EXPECT_EQ(j->edits, std::vector<RecoveryEdit>{kEdits[0]}) << at;
  }
  // A length past the end is a torn record too.
  std::string longer = whole;
  longer[second] = '\xff';
  EXPECT_EQ(readJournal(longer)->edits, std::vector<RecoveryEdit>{kEdits[0]});
  // Without a whole base there is no journal.
  std::string badBase = whole;
  badBase[10] ^= 1;
  EXPECT_FALSE(readJournal(badBase));
  EXPECT_FALSE(readJournal(whole.substr(0, 20)));
  EXPECT_FALSE(readJournal(""));
  EXPECT_FALSE(readJournal(editRecord(kEdits[0])));
}

TEST(RecoveryJournalTest, EditsReplayOntoTheirBase) {
  struct Case {
    std::string base;
    std::vector<RecoveryEdit> edits;
    std::string want;
  } cases[] = {
      {"a\nb\nc\n", {}, "a\nb\nc\n"},
      {"a\nb\nc\n", {{0, 0, "x\n"}}, "x\na\nb\nc\n"},
      {"a\nb\nc\n", {{1, 1, ""}}, "a\nc\n"},
      {"a\nb\nc\n", {{3, 0, "d\n"}}, "a\nb\nc\nd\n"},
      {"a\nb\nc\n", {{0, 3, "all\n"}}, "all\n"},
      // One edit after another, each on the text the one before left.
      {"a\nb\nc\n", {{1, 1, "b1\nb2\n"}, {3, 1, "C\n"}, {0, 1, ""}}, "b1\nb2\nC\n"},
      // A last line without a line end is a line too.
      {"a\nlast", {{1, 1, "last!\n"}}, "a\nlast!\n"},
      {"", {{0, 0, "first\n"}}, "first\n"},
      {"dos\r\nlines\r\n", {{1, 1, "more\r\n"}}, "dos\r\nmore\r\n"},
  };
  for (const Case& c : cases) {
    auto got = replayEdits(c.base, c.edits);
    ASSERT_TRUE(got) << c.base;
    EXPECT_EQ(*got, c.want) << c.base;
  }
  // An edit past the text's end does not fit: the journal is not of it.
  EXPECT_FALSE(replayEdits("a\nb\n", {{3, 0, "x\n"}}));
  EXPECT_FALSE(replayEdits("a\nb\n", {{1, 2, ""}}));
  EXPECT_FALSE(replayEdits("a\nb\n", {{0, ~std::uint64_t{0}, ""}}));
}

}  // namespace
}  // namespace harbex
