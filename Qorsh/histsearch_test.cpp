/*
 * Runs both searches over one fixed list whose echo lines differ in the case of a non-ASCII
 * letter.
 */
#include "Qorsh/histsearch.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

const std::vector<std::string> kLines = {"dir C:\\Temp", "echo Été", "copy a b", "echo été 2", "cls"};

TEST(HistorySearch, FindOlder) {
  // Passing a result back as before steps to the next older match: echo gives 3, then 1, then -1.
  struct Case {
    const char* query;
    int before;
    int want;
  } cases[] = {
      {"echo", 5, 3}, {"echo", 3, 1}, {"echo", 1, -1}, {"ÉTÉ", 5, 3}, {"temp", 5, 0},
      {"", 5, 4},     {"", 0, -1},    {"zz", 5, -1},   {"cls", 99, 4}, {"cls", -3, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findOlder(kLines, c.query, c.before), c.want) << c.query << " " << c.before;
  }
}

TEST(HistorySearch, SuggestionFor) {
  // ECHO differs in case and cls has nothing after it, so both give an empty string.
  struct Case {
    const char* typed;
    const char* want;
  } cases[] = {
      {"echo", " été 2"}, {"echo É", "té"}, {"ECHO", ""}, {"cls", ""}, {"", ""}, {"dir C:\\", "Temp"},
  };
  for (const auto& c : cases) EXPECT_EQ(suggestionFor(kLines, c.typed), c.want) << c.typed;
}

}  // namespace
}  // namespace qorsh
