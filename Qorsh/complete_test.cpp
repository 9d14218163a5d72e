#include "Qorsh/complete.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Harbex/osfiles.h"
#include "Qorsh/shell.h"

namespace qorsh {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qorsh-complete-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (auto f : {"Alpha.txt", "alps", "beta", "sub/inner.txt", "sub/inside"}) touch(f);
    fs::create_directory(root_ / "My Docs");
    Drives drives;
    drives.set('C', "/");
    harbex::Host host;
    host.files = std::make_shared<harbex::OSFiles>();
    sh_ = Shell::New(drives, drives.WindowsPath(root_.string()), host);
  }
  void TearDown() override { fs::remove_all(root_); }

  void touch(const char* name) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << "x";
  }

  fs::path root_;
  Shell sh_;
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
      {"type " + sh_.cwd + "\\sub\\ins", {"type " + sh_.cwd + "\\sub\\inside"}},
      {"type zz", {}},
      {"type nosuch\\x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(completions(sh_, c.before), c.want) << c.before;
}

TEST_F(Completion, EmptyWordListsTheWholeDirectory) {
  EXPECT_EQ(completions(sh_, "dir "),
            (Lines{"dir Alpha.txt", "dir alps", "dir beta", "dir \"My Docs\"", "dir sub"}));
}

}  // namespace
}  // namespace qorsh
