/*
 * Checks the parsers for times, versions and stamps first, then the text that infoFrom and Info
 * make from them. Expected times are mostly written as RFC 3339 text and read with parseRFC3339,
 * so the tests after the first one depend on that parser being right. Build information is put
 * together by hand, except in the last test, which calls readInfo.
 */
#include "Harbex/buildinfo/buildinfo.h"

#include <gtest/gtest.h>

namespace harbex::buildinfo {
namespace {

// Meant for valid text only: value() throws on a time that cannot be read.
Time at(const char* text) { return parseRFC3339(text).value(); }

TEST(RFC3339, Reading) {
  const std::pair<const char*, const char*> good[] = {
      {"2026-10-25T02:17:05Z", "2026-10-25 02:17"},
      {"2026-10-25T04:17:05+02:00", "2026-10-25 02:17"},
      {"2026-10-24T23:47:05-02:30", "2026-10-25 02:17"},
      {"2024-02-29T23:59:59.999999999Z", "2024-02-29 23:59"},
      {"1969-12-31T23:59:00Z", "1969-12-31 23:59"},
  };
  for (const auto& [text, want] : good) {
    auto t = parseRFC3339(text);
    // Stops the test here, as the next line dereferences the result.
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(formatMinute(*t), want) << text;
  }
  // Covers a missing zone, a space instead of the T, a month, day or hour out of range, a point
  // without digits, an offset without its colon and text after the zone.
  for (const char* bad : {"", "2026-10-25", "2026-10-25 02:17:05Z", "2026-10-25T02:17:05",
                          "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-10-25T24:00:00Z",
                          "2026-10-25T02:17:05.Z", "2026-10-25T02:17:05+0200",
                          "2026-10-25T02:17:05Zjunk"}) {
    EXPECT_FALSE(parseRFC3339(bad)) << bad;
  }
  // formatMinute drops everything below the minute, so the fraction is checked by subtracting two
  // times.
  EXPECT_EQ(at("2026-10-25T02:17:05.5Z") - at("2026-10-25T02:17:05Z"),
            std::chrono::milliseconds(500));
}

TEST(Pseudo, Versions) {
  struct Case {
    const char* version;
    const char* label;
    const char* commit;
    const char* time;  // nullptr: none
  };
  // The plain versions show that the "v" goes even when nothing else is recognised. Among the near
  // misses are a commit of 10 characters instead of 12, a stamp with month 13, and 1.2.0, which
  // has no previous version to name.
  const Case cases[] = {
      {"v0.0.0-20261023003001-a1b2c3d4e5f6", "untagged", "a1b2c3d", "2026-10-23T00:30:01Z"},
      {"v1.2.4-0.20261023003001-a1b2c3d4e5f6", "1.2.3+", "a1b2c3d", "2026-10-23T00:30:01Z"},
      {"v1.2.4-pre.0.20261023003001-a1b2c3d4e5f6", "1.2.4-pre+", "a1b2c3d",
       "2026-10-23T00:30:01Z"},
      {"v2.0.0-20261023003001-a1b2c3d4e5f6+incompatible", "untagged", "a1b2c3d",
       "2026-10-23T00:30:01Z"},
      {"v1.2.3", "1.2.3", "", nullptr},
      {"v1.2.3-rc1", "1.2.3-rc1", "", nullptr},
      {"v0.0.0-20261023003001-a1b2c3d4e5", "0.0.0-20261023003001-a1b2c3d4e5", "", nullptr},
      {"v0.0.0-20261399003001-a1b2c3d4e5f6", "0.0.0-20261399003001-a1b2c3d4e5f6", "", nullptr},
      {"v1.2.0-0.20261023003001-a1b2c3d4e5f6", "1.2.0-0.20261023003001-a1b2c3d4e5f6", "",
       nullptr},
  };
  for (const auto& c : cases) {
    Pseudo p = pseudo(c.version);
    EXPECT_EQ(p.label, c.label) << c.version;
    EXPECT_EQ(p.commit, c.commit) << c.version;
    // Both sides are optionals, so a time that should be absent is compared as well.
    EXPECT_EQ(p.time, c.time ? parseRFC3339(c.time) : std::nullopt) << c.version;
  }
}

TEST(Pseudo, Previous) {
  // The numeric step shows in 1.2.10, which gives 1.2.9; a last piece that is 0, missing or not a
  // number leaves the text alone.
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.3", "1.2.2"}, {"1.2.10", "1.2.9"}, {"1.2.0", "1.2.0"},
      {"1", "1"},         {"1.2.x", "1.2.x"},  {"1.2.", "1.2."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(previous(in), want) << in;
}

TEST(Stamp, Entries) {
  // Only the first two entries are complete. The rest lack a "=", a commit, an "@" or a readable
  // time, or are empty, and must vanish without disturbing the good ones.
  auto s = parseStamp(
      "qorsh=0123456789abcdef@2026-10-20T10:00:00Z;"
      "qorsh/Velmo=fedcba9876543210@2026-10-21T11:00:00Z+;"
      "noeq;qorsh/A=@2026-10-20T10:00:00Z;qorsh/B=abc;qorsh/C=abc@yesterday;;");
  // Checked before the lookups, because operator[] would add an empty entry for a missing path.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s["qorsh"].commit, "0123456");
  EXPECT_FALSE(s["qorsh"].modified);
  EXPECT_EQ(s["qorsh/Velmo"].commit, "fedcba9");
  EXPECT_TRUE(s["qorsh/Velmo"].modified);
  EXPECT_EQ(s["qorsh/Velmo"].time, at("2026-10-21T11:00:00Z"));
}

const char* kBuilt = "2026-10-25T02:17:05Z";

TEST(Info, Line) {
  // The path stays "qorsh" for all rows, since the stamp is searched by it; only the settings are
  // exchanged in the loop.
  BuildInfo bi{"qorsh", {}, {}};
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    const char* version;
    const char* built;
    const char* stamp;
    const char* want;
  };
  const Case cases[] = {
      {"no commit anywhere", {}, "0.1.0.1818", kBuilt, "",
       "qorsh version: 0.1.0.1818 built: 2026-10-25 02:17"},
      {"modified", {{"vcs.revision", "a1b2c3d4e5f6"}, {"vcs.modified", "true"}}, "0.1.0", kBuilt,
       "", "qorsh version: 0.1.0 (a1b2c3d+) built: 2026-10-25 02:17"},
      {"empty version, no build time", {}, "", "", "", "qorsh version: unknown"},
      {"commit from the stamp", {}, "1.0", "garbage",
       "qorsh=9999999aaaa@2026-10-20T10:00:00Z+", "qorsh version: 1.0 (9999999+)"},
      {"vcs wins over the stamp", {{"vcs.revision", "1111111222"}}, "1.0", "",
       "qorsh=9999999aaaa@2026-10-20T10:00:00Z", "qorsh version: 1.0 (1111111)"},
  };
  for (const auto& c : cases) {
    bi.settings = c.settings;
    EXPECT_EQ(infoFrom(&bi, "qorsh", c.version, c.built, c.stamp).line(), c.want) << c.what;
  }
  // A null BuildInfo still gives the version and the build time, which arrive as separate
  // arguments.
  EXPECT_EQ(infoFrom(nullptr, "qorsh", "2", kBuilt, "").line(),
            "qorsh version: 2 built: 2026-10-25 02:17");
}

TEST(Info, Verbose) {
  BuildInfo bi;
  bi.path = "qorsh";
  bi.settings = {{"vcs.revision", "a1b2c3d4e5f6"}, {"vcs.time", "2026-10-24T12:00:00Z"}};
  // Covers the ways a dependency is handled: local with a stamp entry, outside the own prefixes
  // and so left out, replaced by a directory without a version, a pseudo-version, and a plain
  // release.
  bi.deps = {
      {"qorsh/Harbex", "(devel)", std::nullopt},
      {"github.com/other/lib", "v1.0.0", std::nullopt},
      {"qorsh/Velmo", "v1.0.0", Replacement{"../Velmo", ""}},
      {"qorsh/Brask", "v0.0.0-20261023003001-a1b2c3d4e5f6", std::nullopt},
      {"qorsh/Tiny", "v1.2.3", std::nullopt},
  };
  Info info = infoFrom(&bi, "qorsh", "0.1.0", kBuilt,
                   "qorsh/Harbex=0123456789@2026-10-22T08:05:00Z+");
  // "Harbex" and the word "qorsh" differ by one letter, so the first row gets one more space.
  // Velmo has no stamp entry and shows no commit or time.
  EXPECT_EQ(info.verbose(),
            "Application:\n"
            "  qorsh:  0.1.0 (a1b2c3d) 2026-10-24 12:00, built 2026-10-25 02:17\n"
            "Dependencies:\n"
            "  Harbex: (workspace) (0123456+) 2026-10-22 08:05\n"
            "  Velmo:  (workspace)\n"
            "  Brask:  untagged (a1b2c3d) 2026-10-23 00:30\n"
            "  Tiny:   1.2.3\n");

  Info bare = infoFrom(nullptr, "qorsh", "", "", "");
  EXPECT_EQ(bare.verbose(), "Application:\n  qorsh: unknown\n");
}

TEST(Info, ReadWithoutStamp) {
  // Only the program links the stamp, which names the libraries in it.
  Info info = readInfo("qorsh", "0.1.0");
  EXPECT_EQ(info.path, "qorsh");
  // The weak default for the module list is empty, and the empty piece it splits into must not
  // become a dependency.
  EXPECT_TRUE(info.modules.empty());
  EXPECT_EQ(info.line(), "qorsh version: 0.1.0");
}

}  // namespace
}  // namespace harbex::buildinfo
