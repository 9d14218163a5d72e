/*
 * Checks how the text after a command is split into switches and operands, and how a word that
 * begins with a slash is told from a path. The tests climb from plain splitting without rules,
 * through single words read against a command's switch list, to whole lines where an existing
 * entry turns a word into an operand. The last test walks the command table and feeds the listed
 * switches of XCOPY, EDIT and VI to their own parsers, so table and parsers have to be changed
 * together.
 */
#include "Qorsh/switches.h"

#include <gtest/gtest.h>

#include <set>

#include "Qorsh/builtins.h"
#include "Qorsh/vi.h"
#include "Qorsh/xcopy.h"
#include "Velmo/editargs.h"

namespace qorsh {
namespace {

TEST(SwitchesTest, WordsAndPieces) {
  // One line covers the splitting rules: "/s/b" gives two switches, a comma separates "x" and "y",
  // quotes keep "my file" whole, and a slash standing alone is an operand.
  SwitchArgs a(" /s/b \"my file\" /a:-d x,y / /-Y /exclude:Ab+c");
  std::vector<std::string> typed;
  for (const auto& s : a.switches()) typed.push_back(s.typed);
  EXPECT_EQ(typed, (std::vector<std::string>{"s", "b", "a:-d", "-Y", "exclude:Ab+c"}));
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"my file", "x", "y", "/"}));
  EXPECT_TRUE(a.has("S"));
  EXPECT_TRUE(a.has("-Y"));
  EXPECT_FALSE(a.has("Y"));
  EXPECT_EQ(a.value('A'), "-D");
  // A value is whatever follows the first letter, in upper case, so "exclude:Ab+c" asked for by
  // 'E' gives the rest of its own name; typed keeps the case as written.
  EXPECT_EQ(a.value('E'), "XCLUDE:AB+C");
  EXPECT_EQ(a.value('O'), std::nullopt);
}

TEST(SwitchesTest, TheLastValueWins) {
  const struct {
    const char* args;
    const char* want;
  } cases[] = {{"/A", ""}, {"/AD", "D"}, {"/A:D", "D"}, {"/ad /a-d", "-D"},
               {"/a-d /a:d", "D"}, {"/a::d", ":D"}};
  // One colon after the letter is dropped and no more, so "/a::d" gives ":D"; a bare "/A" gives an
  // empty value, not an absent one.
  for (const auto& c : cases) EXPECT_EQ(SwitchArgs(c.args).value('A'), c.want) << c.args;
}

SwitchRules rulesOf(std::string_view command, std::set<std::string> existing) {
  const Command* c = findCommand(command);
  SwitchRules r{c->switches, (c->flags & kGluedSwitches) != 0, nullptr};
  // The lookup takes the first component alone, so "/var/log" is a path when "var" is in the set,
  // whether or not "log" exists. The word must not be empty, since its first character is cut off.
  r.namesPath = [existing = std::move(existing)](std::string_view word) {
    std::string_view rest = word.substr(1);
    return existing.count(std::string(rest.substr(0, rest.find('/')))) > 0;
  };
  return r;
}

TEST(SwitchesTest, HowASlashWordReads) {
  using enum SlashWord;
  const struct {
    const char* command;
    const char* word;
    SlashWord want;
  } cases[] = {
      {"DIR", "/s/b", Named},        {"DIR", "/S", Named},
      {"DIR", "/a:-d", Named},       {"DIR", "/a", Named},
      {"DIR", "/o-d", Glued},        {"DIR", "/ad", Glued},
      {"DIR", "/opt", Glued},        {"DIR", "/tmp", Glued},
      {"DIR", "/var/log", Unknown},  {"DIR", "/s/var", Unknown},
      {"DIR", "/sb", Unknown},       {"DIR", "/s/", Named},
      {"XCOPY", "/exclude:x.txt", Named}, {"XCOPY", "/d:1-1-2020", Named},
      {"XCOPY", "/-y", Named},       {"XCOPY", "/d", Named},
      {"XCOPY", "/se", Glued},       {"XCOPY", "/tmp", Glued},
      {"XCOPY", "/tmp/a.txt", Unknown}, {"XCOPY", "/s1", Unknown},
      {"FINDSTR", "/in", Glued},     {"FINDSTR", "/c:two words", Named},
      {"FINDSTR", "/offline", Named}, {"FINDSTR", "/usr", Unknown},
      {"COPY", "/y", Named},         {"COPY", "/tmp", Unknown},
      {"START", "/wait", Named},     {"START", "/dev", Glued},
      {"SORT", "/r", Named},         {"SORT", "/etc/passwd", Unknown},
      {"MD", "/tmp", Unknown},       {"TYPE", "/x", Unknown},
  };
  for (const auto& c : cases) {
    const Command* cmd = findCommand(c.command);
    ASSERT_NE(cmd, nullptr) << c.command;
    EXPECT_EQ(readSlashWord(cmd->switches, (cmd->flags & kGluedSwitches) != 0, c.word), c.want)
        << c.command << " " << c.word;
  }
}

TEST(SwitchesTest, PathsAmongSwitches) {
  // "/s" names an entry too: a switch by name stays one.
  SwitchRules dir = rulesOf("DIR", {"var", "opt", "s", "tmp"});
  // Glued readings such as "/opt" give way to an existing entry, while "/ad" and "/x" stay
  // switches because the set has no such names; "/nosuch/y" then falls apart into two.
  SwitchArgs a(" /s/b /var/log /opt \"/tmp/my dir\" /ad /x /o-d /nosuch/y", dir);
  std::vector<std::string> typed;
  for (const auto& s : a.switches()) typed.push_back(s.typed);
  EXPECT_EQ(typed, (std::vector<std::string>{"s", "b", "ad", "x", "o-d", "nosuch", "y"}));
  EXPECT_EQ(a.operands(), (std::vector<std::string>{"/var/log", "/opt", "/tmp/my dir"}));

  // XCOPY reads most words as glued letters: a path still wins.
  SwitchRules xcopy = rulesOf("XCOPY", {"tmp"});
  XcopyArgs x = parseXcopy("/tmp/src /tmp/dst/ /se /exclude:x.txt", xcopy);
  EXPECT_EQ(x.error, "");
  EXPECT_EQ(x.operands, (std::vector<std::string>{"/tmp/src", "/tmp/dst/"}));
  EXPECT_TRUE(x.options.s && x.options.e);
  EXPECT_EQ(x.options.excludeFiles, (std::vector<std::string>{"x.txt"}));

  // Without a path test (Windows hosts) every such word is switches.
  SwitchRules windows = rulesOf("DIR", {});
  windows.namesPath = nullptr;
  EXPECT_TRUE(SwitchArgs("/var/log", windows).operands().empty());
  EXPECT_FALSE(windows.isPath("/var"));
}

TEST(SwitchesTest, TheTableListsEachCommandsSwitches) {
  for (const Command& c : commandTable()) {
    std::set<std::string_view> names;
    for (const SwitchSpec& s : c.switches) {
      EXPECT_FALSE(s.name.empty()) << c.name;
      EXPECT_FALSE(s.summary.empty()) << c.name << " /" << s.name;
      // Names without lowercase letters let the exact comparison in the set below catch two
      // spellings of one name.
      for (char ch : s.name) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << c.name << " /" << s.name;
      EXPECT_TRUE(names.insert(s.name).second) << c.name << " lists /" << s.name << " twice";
    }
  }
  for (const char* name : {"CD", "CHDIR", "COPY", "DEL", "ERASE", "DIR", "EDIT", "FIND", "FINDSTR",
                           "MOVE", "RD", "RMDIR", "SORT", "START", "TREE", "VI", "WHERE", "XCOPY"}) {
    EXPECT_FALSE(findCommand(name)->switches.empty()) << name;
  }
  // XCOPY takes every one of its switches it lists, a value after ":"
  // where one goes.
  for (const SwitchSpec& s : findCommand("XCOPY")->switches) {
    std::string word = "a /" + std::string(s.name);
    if (s.name == "D") word += ":1-1-2020";
    if (s.name == "EXCLUDE") word += ":x.txt";
    EXPECT_EQ(parseXcopy(word).error, "") << word;
  }
  EXPECT_EQ(findCommand("XCOPY")->switches.size(), 29u);
  // So do EDIT and VI, whose own readers take them.
  for (const SwitchSpec& s : findCommand("EDIT")->switches) {
    auto parsed = velmo::parseEditArgs({"/" + std::string(s.name)});
    ASSERT_TRUE(parsed) << s.name;
    // An empty file name shows that the word was taken as a switch and not as the file to edit.
    EXPECT_EQ(parsed->file, "") << s.name;
  }
  for (const SwitchSpec& s : findCommand("VI")->switches) {
    // No rules are passed, so a slash word without a branch of its own in parseViArgs comes back
    // as invalid.
    EXPECT_FALSE(parseViArgs("/" + std::string(s.name), false).invalid) << s.name;
  }
}

}  // namespace
}  // namespace qorsh
