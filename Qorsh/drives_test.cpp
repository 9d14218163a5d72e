/*
 * Checks the drive map and its path conversions against tables of inputs and expected results.
 * Most path tests use one of two maps: one where the drives are separate directories, and one
 * where C is the whole root and D lies inside it. The second brings out the cases where two drives
 * could claim a path. Conversions are tried in both directions, along with cleaning, drive lists
 * and search paths. No directory has to exist, since only text is converted.
 */
#include "Qorsh/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace qorsh {
namespace {

// Neither drive covers the root, so a path such as /e/x belongs to no drive.
Drives windowsLike() {
  Drives d;
  d.set('C', "/c");
  d.set('D', "/d");
  return d;
}

// D's directory is also reachable through C, so these tests depend on the deeper drive winning.
Drives posixLike() {
  Drives d;
  d.set('C', "/");
  d.set('D', "/mnt/data");
  return d;
}

struct HostCase {
  const char* path;
  const char* want;  // nullptr: the drive is not mapped
};

// A failed ASSERT leaves only this helper: the remaining cases of its table are skipped, but the
// calling test goes on.
void expectHostPaths(const Drives& d, const char* cwd, std::initializer_list<HostCase> cases) {
  for (const auto& c : cases) {
    auto got = d.hostPath(c.path, cwd);
    // An expected failure has no value to compare, so the case ends here after its message is
    // checked.
    if (!c.want) {
      ASSERT_FALSE(got) << c.path;
      EXPECT_EQ(got.error().message, "The system cannot find the drive specified.");
      continue;
    }
    ASSERT_TRUE(got) << c.path;
    EXPECT_EQ(*got, c.want) << c.path << " in " << cwd;
  }
}

// D: and d:tmp start at D's root here, because hostPath knows only the directory of the current
// drive. The last call uses a cwd without a drive, where x has nothing to start from but D:\x
// still works.
TEST(HostPath, DriveLetterDirectories) {
  expectHostPaths(windowsLike(), "C:\\Users\\x",
                  {
                      {"", "/c/Users/x"},
                      {".", "/c/Users/x"},
                      {"..", "/c/Users"},
                      {"\\", "/c"},
                      {"/", "/c"},
                      {"sub\\f.txt", "/c/Users/x/sub/f.txt"},
                      {"sub/f.txt", "/c/Users/x/sub/f.txt"},
                      {"D:", "/d"},
                      {"d:tmp", "/d/tmp"},
                      {"C:tmp", "/c/Users/x/tmp"},
                      {"D:\\a\\\\b\\.\\", "/d/a/b"},
                      {"Q:\\x", nullptr},
                      {"C:\\..\\..\\windows", "/c/windows"},
                      {"\\\\srv\\share\\a", "//srv/share/a"},
                      {"//srv/share/a", "//srv/share/a"},
                  });
  // Without a drive in the current directory, only paths naming one work.
  expectHostPaths(windowsLike(), "/somewhere", {{"x", nullptr}, {"D:\\x", "/d/x"}});
}

// A path on another drive without a root starts at that drive's own
// directory; the current drive and rooted paths are as before.
TEST(HostPath, EachDriveItsOwnDirectory) {
  Drives d = windowsLike();
  // For C this returns the root, not C:\Users\x. C:rel giving /c/Users/x/rel therefore shows that
  // the current drive uses cwd and not dirOf.
  auto dirOf = [](char letter) {
    return letter == 'D' ? std::string("D:\\tmp\\x") : std::string{letter, ':', '\\'};
  };
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"D:", "/d/tmp/x"},        {"d:sub\\f", "/d/tmp/x/sub/f"}, {"D:..", "/d/tmp"},
      {"D:\\top", "/d/top"},     {"D:/top", "/d/top"},          {"C:rel", "/c/Users/x/rel"},
      {"rel", "/c/Users/x/rel"},
  };
  for (const auto& c : cases) {
    auto got = hostPathOnDrives(d, c.path, "C:\\Users\\x", dirOf);
    ASSERT_TRUE(got) << c.path;
    EXPECT_EQ(*got, c.want) << c.path;
  }
  // dirOf does return a directory for Q, so the failure comes from the map, which has no such
  // drive.
  EXPECT_FALSE(hostPathOnDrives(d, "Q:x", "C:\\Users\\x", dirOf));
}

// Going up stops at the drive's own root: D:\.. stays at /mnt/data although that directory has
// parents on the host.
TEST(HostPath, RootDirectoryAsDrive) {
  expectHostPaths(posixLike(), "C:\\home\\ann",
                  {
                      {"", "/home/ann"},
                      {"\\", "/"},
                      {"C:\\", "/"},
                      {"C:", "/home/ann"},
                      {"C:\\usr\\bin", "/usr/bin"},
                      {"..\\..\\..", "/"},
                      {"C:\\..\\etc", "/etc"},
                      {"D:", "/mnt/data"},
                      {"D:x\\y", "/mnt/data/x/y"},
                      {"D:\\..", "/mnt/data"},
                  });
}

// /d/../c/x shows that a path is cleaned before its drive is chosen, and /cd that a shared
// beginning is not enough.
TEST(WindowsPath, LongestDirectoryFirst) {
  Drives d = windowsLike();
  const std::pair<const char*, const char*> cases[] = {
      {"/c/", "C:\\"},
      {"/c", "C:\\"},
      {"/c/Users/x", "C:\\Users\\x"},
      {"/d/../c/x", "C:\\x"},
      {"/e/x", "/e/x"},
      {"/cd", "/cd"},
      {"//srv/share/a", "\\\\srv\\share\\a"},
  };
  for (const auto& [host, want] : cases) EXPECT_EQ(d.windowsPath(host), want) << host;

  // X now lies inside C, so /c/Users/x/y fits both and must take the longer directory. /c/Usersx
  // fits only C, since the match has to end at a slash.
  d.set('X', "/c/Users");
  EXPECT_EQ(d.windowsPath("/c/Users/x/y"), "X:\\x\\y");
  EXPECT_EQ(d.windowsPath("/c/Usersx"), "C:\\Usersx");
}

// /mnt/data/x/y must become D:\x\y although C also contains it, while /mnt/database stays on C.
TEST(WindowsPath, RootDirectoryAsDrive) {
  Drives d = posixLike();
  const std::pair<const char*, const char*> cases[] = {
      {"/", "C:\\"},
      {"/usr/bin", "C:\\usr\\bin"},
      {"/usr//bin/../lib/", "C:\\usr\\lib"},
      {"/mnt/data", "D:\\"},
      {"/mnt/data/x/y", "D:\\x\\y"},
      {"/mnt/database", "C:\\mnt\\database"},
  };
  for (const auto& [host, want] : cases) {
    EXPECT_EQ(d.windowsPath(host), want) << host;
    // Every shell form maps back to the same host directory.
    EXPECT_EQ(d.hostPath(d.windowsPath(host), "C:\\").valueOr("?"), cleanPath(host)) << host;
  }
}

TEST(Drives, Letters) {
  Drives d = posixLike();
  // Added last and in lower case, yet A: comes first: letters are raised to upper case and listed
  // in order.
  d.set('a', "/floppy");
  EXPECT_EQ(d.letters(), (std::vector<std::string>{"A:", "C:", "D:"}));
  EXPECT_EQ(*d.find('a'), "/floppy");
  EXPECT_EQ(d.find('Z'), nullptr);
}

// A rooted path drops .. at the root, while a relative one has to keep it: a/../.. leaves one ..
// over.
TEST(CleanPath, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},          {"/", "/"},         {"//", "/"},         {"/c/..", "/"},
      {"/..", "/"},       {"/a/./b/", "/a/b"}, {"a/../..", ".."},  {"../a/../b", "../b"},
      {"a//b", "a/b"},    {"/a/b/../../..", "/"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(cleanPath(in), want) << in;
}

// The five problems are a relative directory, a missing directory, a missing letter, two letters
// and a digit. H=/h after them must still be read, and C=/srv/c must replace the C set beforehand.
TEST(DriveList, Entries) {
  struct Case {
    const char* list;
    std::map<char, std::string> want;
    size_t problems;
  };
  const Case cases[] = {
      {"D=/mnt/data;H=/home/ann", {{'C', "/"}, {'D', "/mnt/data"}, {'H', "/home/ann"}}, 0},
      {"d=/mnt/data/;", {{'C', "/"}, {'D', "/mnt/data"}}, 0},
      {"E=relative;F=;=/x;GG=/x;1=/x;H=/h", {{'C', "/"}, {'H', "/h"}}, 5},
      {"C=/srv/c", {{'C', "/srv/c"}}, 0},
      {"", {{'C', "/"}}, 0},
  };
  for (const auto& c : cases) {
    Drives d;
    d.set('C', "/");
    std::vector<std::string> problems;
    addDriveList(d, c.list, &problems);
    EXPECT_EQ(d.map(), c.want) << c.list;
    EXPECT_EQ(problems.size(), c.problems) << c.list;
  }
}

// Empty pieces vanish in both directions. Towards the host, Q:\x is dropped because Q is not
// mapped, and rel is resolved against C:\home.
TEST(SearchPath, BothDirections) {
  Drives d = posixLike();
  EXPECT_EQ(shellSearchPath(d, "/usr/bin::/bin:/mnt/data/tools:"),
            "C:\\usr\\bin;C:\\bin;D:\\tools");
  EXPECT_EQ(hostSearchPath(d, "C:\\usr\\bin;;Q:\\x;D:\\tools;rel", "C:\\home"),
            "/usr/bin:/mnt/data/tools:/home/rel");
  EXPECT_EQ(shellSearchPath(d, ""), "");
}

}  // namespace
}  // namespace qorsh
