#include "Qorsh/complete.h"

#include <gtest/gtest.h>

#include "Qorsh/shell_testing.h"

namespace qorsh {
namespace {

using Lines = std::vector<std::string>;

class Completion : public ::testing::Test, public testkit::TestShell {
 protected:
  void SetUp() override {
    for (auto f : {"Alpha.txt", "alps", "beta", "sub/inner.txt", "sub/inside"}) file(f, "x");
    mkdir("My Docs");
  }
};

TEST_F(Completion, CompletesTheLastWord) {
  struct Case {
    std::string before;
    Lines want;
  };
  const Case cases[] = {
      {"type al", {"type Alpha.txt", "type alps"}},
      {"type AL", {"type Alpha.txt", "type alps"}},
      {"b", {"beta"}},
      {"echo x&type be", {"echo x&type beta"}},
      {"copy a=be", {"copy a=beta"}},
      {"(dir b", {"(dir beta"}},
      {"dir my", {"dir \"My Docs\""}},
      {"type sub\\in", {"type sub\\inner.txt", "type sub\\inside"}},
      {"type sub/ins", {"type sub/inside"}},
      {"type \"sub\\in", {"type \"sub\\inner.txt\"", "type \"sub\\inside\""}},
      {"echo \"a b\" \"sub\\insi", {"echo \"a b\" \"sub\\inside\""}},
      {"type " + sh.cwd + "\\sub\\ins", {"type " + sh.cwd + "\\sub\\inside"}},
      {"type zz", {}},
      {"type nosuch\\x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(completions(sh, c.before), c.want) << c.before;
}

TEST_F(Completion, EmptyWordListsTheWholeDirectory) {
  EXPECT_EQ(completions(sh, "dir "),
            (Lines{"dir Alpha.txt", "dir alps", "dir beta", "dir \"My Docs\"", "dir sub"}));
}

}  // namespace
}  // namespace qorsh
