/*
 * Checks withWindowsEnv() by giving it small environments with the same made-up host facts and
 * drives, then comparing the whole result, its size or a single entry.
 */
#include "Qorsh/winenv.h"

#include <gtest/gtest.h>

namespace qorsh {
namespace {

HostFacts facts() {
  HostFacts f;
  f.program = "/usr/bin/qorsh";
  f.user = "ann";
  f.hostName = "build-7";
  f.home = "/home/ann";
  f.tempDir = "/tmp";
  f.machine = "x86_64";
  f.processors = 4;
  return f;
}

Drives drives() {
  Drives d;
  d.set('C', "/");
  d.set('H', "/home/ann");
  return d;
}

TEST(WindowsEnv, AddsWhatIsMissingInDriveLetterForm) {
  auto env = withWindowsEnv({"PATH=C:\\bin"}, facts(), drives());
  std::vector<std::string> want = {"PATH=C:\\bin",
                                   "OS=Windows_NT",
                                   "COMSPEC=C:\\usr\\bin\\qorsh",
                                   "USERNAME=ann",
                                   "COMPUTERNAME=BUILD-7",
                                   "USERPROFILE=H:\\",
                                   "TEMP=C:\\tmp",
                                   "TMP=C:\\tmp",
                                   "SystemRoot=C:\\",
                                   "windir=C:\\",
                                   "PROCESSOR_ARCHITECTURE=AMD64",
                                   "NUMBER_OF_PROCESSORS=4"};
  EXPECT_EQ(env, want);
}

TEST(WindowsEnv, KeepsWhatIsSetAndCanBeTurnedOff) {
  struct Case {
    std::vector<std::string> env;
    size_t added;
  };
  // added counts from the 11 variables possible with these facts: three names already set leave 8.
  // In the second row only windir is taken, since =OS=x has an empty name and TEMPS is another
  // name, which leaves 10.
  const Case cases[] = {
      {{"os=Linux", "ComSpec=/bin/sh", "Temp=/var/tmp"}, 8},  // any case counts as set
      {{"w\u0131ndir=x", "=OS=x", "TEMPS=x"}, 10},  // dotless i upper-cases to I
      {{"QORSH_WINDOWS_ENV=off"}, 0},
      {{"QORSH_WINDOWS_ENV=OFF"}, 0},
      {{"QORSH_WINDOWS_ENV=on"}, 11},
  };
  for (const Case &c : cases) {
    auto env = withWindowsEnv(c.env, facts(), drives());
    ASSERT_EQ(env.size(), c.env.size() + c.added) << c.env[0];
    // The given entries have to stay first, unchanged and in order; additions go behind them.
    EXPECT_TRUE(std::equal(c.env.begin(), c.env.end(), env.begin())) << c.env[0];
  }
}

// i686 matches by its shape, an i, one character and 86; riscv64 has no special name and is just
// upper-cased.
TEST(WindowsEnv, ProcessorNames) {
  const std::pair<const char *, const char *> cases[] = {
      {"x86_64", "AMD64"}, {"aarch64", "ARM64"}, {"i686", "x86"}, {"riscv64", "RISCV64"}};
  for (auto [machine, name] : cases) {
    HostFacts f = facts();
    f.machine = machine;
    auto env = withWindowsEnv({}, f, drives());
    EXPECT_NE(std::find(env.begin(), env.end(), std::string("PROCESSOR_ARCHITECTURE=") + name),
              env.end())
        << machine;
  }
}

}  // namespace
}  // namespace qorsh
