// The batch-file checker (qorsh /check): its report forms, --explain, and
// its exit statuses, run by the real program. It runs nothing of the files
// it checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e.h"

namespace {

using e2e::runQorsh;
using e2e::TempDir;

// Each test fills a scratch directory with small batch files, starts qorsh on them, and compares
// both output streams and the exit status with fixed text. This helper starts the program inside
// that directory, so a bare name such as bad.bat is found there and appears unchanged in the
// report. The tests share one scale of statuses: 0 when nothing was found, 1 for findings, and 2
// when the request, a file or the writing of the report failed.
e2e::Outcome run(const TempDir& dir, const std::vector<std::string>& args) {
  e2e::Options o;
  o.dir = dir.path();
  return runQorsh(args, o);
}

// A file with two findings and a command that would leave a mark if it ran.
const char* const kFaulty =
    "@echo off\r\n"
    "echo ran > ran.txt\r\n"
    "set name = value\r\n"
    "goto nowhere\r\n";

TEST(CheckE2E, TextReport) {
  TempDir dir;
  dir.write("bad.bat", kFaulty);
  dir.write("good.bat", "@echo off\r\necho fine\r\n");
  for (const char* sw : {"/check", "/CHECK", "--check"}) {
    // The clean file comes first and adds nothing to the report; one file with findings is enough
    // for status 1.
    auto r = run(dir, {sw, "good.bat", "bad.bat"});
    // Lines and columns count from 1: in "set name = value" the equals sign is character 10, and
    // in "goto nowhere" the label begins at character 6.
    EXPECT_EQ(r.out,
              "bad.bat:3:10: warning: SET makes a variable named \"name \", with the blank "
              "before the equals sign [set-blank]\n"
              "bad.bat:4:6: warning: GOTO names the label :nowhere, which this file does not "
              "have [unknown-label]\n")
        << sw;
    EXPECT_EQ(r.err, "") << sw;
    EXPECT_EQ(r.status, 1) << sw;
  }
  // The runs share one directory, so a single look after the loop covers all three spellings of
  // the switch.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/ran.txt"));
  // Named by its host path, the file keeps that name in the report.
  std::string full = dir.path() + "/bad.bat";
  auto r = run(dir, {"/check", full});
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(r.out.rfind(full + ":3:10: warning: ", 0), 0u) << r.out << r.err;
}

TEST(CheckE2E, NothingFound) {
  TempDir dir;
  // The file has no line :eof, so this also holds that GOTO :eof is not reported as an unknown
  // label.
  dir.write("good.bat", "@echo off\r\nif \"%1\"==\"\" goto :eof\r\necho %1\r\n");
  for (const char* format : {"--format=text", "--format=json"}) {
    auto r = run(dir, {"/check", format, "good.bat"});
    // With no findings the text report is empty, but the JSON one is still a complete, empty
    // array.
    EXPECT_EQ(r.out, std::string(format) == "--format=json" ? "[]\n" : "") << format;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(CheckE2E, JsonAndSarif) {
  TempDir dir;
  dir.write("bad.bat", kFaulty);
  auto json = run(dir, {"/check", "--format=json", "bad.bat"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "[\n"
            " {\"file\": \"bad.bat\", \"line\": 3, \"column\": 10, \"rule\": \"set-blank\", "
            "\"text\": \"SET makes a variable named \\\"name \\\", with the blank before the "
            "equals sign\"},\n"
            " {\"file\": \"bad.bat\", \"line\": 4, \"column\": 6, \"rule\": \"unknown-label\", "
            "\"text\": \"GOTO names the label :nowhere, which this file does not have\"}\n"
            "]\n");
  auto sarif = run(dir, {"/check", "--format=sarif", "bad.bat"});
  EXPECT_EQ(sarif.status, 1);
  const std::string& s = sarif.out;
  EXPECT_EQ(s.rfind("{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
                    "  \"version\": \"2.1.0\",\n",
                    0),
            0u);
  EXPECT_NE(s.find("\"name\": \"qorsh\""), std::string::npos);
  EXPECT_NE(s.find("{\"id\": \"unknown-label\", \"shortDescription\": {\"text\": "),
            std::string::npos);
  // ruleIndex is the rule's place, counted from 0, in the report's own list of rules, so a rule
  // added or moved ahead of set-blank changes the 11.
  EXPECT_NE(s.find("{\"ruleId\": \"set-blank\", \"ruleIndex\": 11, \"level\": \"warning\", "
                   "\"message\": {\"text\": \"SET makes a variable named \\\"name \\\", with the "
                   "blank before the equals sign\"}, \"locations\": [{\"physicalLocation\": "
                   "{\"artifactLocation\": {\"uri\": \"bad.bat\"}, \"region\": {\"startLine\": "
                   "3, \"startColumn\": 10}}}]}"),
            std::string::npos);
  // The closing brackets must end the output, which shows that the report was written to its end.
  EXPECT_TRUE(s.ends_with("\n      ]\n    }\n  ]\n}\n")) << s;
}

TEST(CheckE2E, UnreadableFile) {
  TempDir dir;
  dir.write("bad.bat", kFaulty);
  // The missing file stands first, so the checker has to go on past it, and its status 2 outranks
  // the 1 that the findings in bad.bat give.
  auto r = run(dir, {"/check", "missing.bat", "bad.bat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("missing.bat: error: cannot read the file: ", 0), 0u) << r.err;
  // The files that could be read are still checked.
  EXPECT_NE(r.out.find("bad.bat:3:10: "), std::string::npos);
  auto d = run(dir, {"/check", "."});
  EXPECT_EQ(d.status, 2);
  EXPECT_EQ(d.err, ".: error: cannot read the file: is a directory\n");
}

TEST(CheckE2E, AReportThatCannotBeWrittenFails) {
  // The checker run by a batch file with its output on a full device.
  TempDir dir;
  dir.write("bad.bat", kFaulty);
  dir.write("good.bat", "@echo off\r\n");
  // Only standard output goes to the full device, so the messages still reach the test. The JSON
  // run can use the clean file because its report is "[]", where a text report would have nothing
  // to write.
  dir.write("t.bat",
            "@echo off\r\n"
            "%COMSPEC% /check bad.bat > /dev/full\r\necho %errorlevel%\r\n"
            "%COMSPEC% /check --format=json good.bat > /dev/full\r\necho %errorlevel%\r\n"
            "%COMSPEC% /check --explain > /dev/full\r\necho %errorlevel%\r\n");
  auto r = run(dir, {"t.bat"});
  // Had the writes worked, the first status would be 1 for the findings and the other two 0.
  EXPECT_EQ(r.out, "2\r\n2\r\n2\r\n");
  const std::string failed = "qorsh: cannot write the report: No space left on device\n";
  EXPECT_EQ(r.err, failed + failed + failed);
}

TEST(CheckE2E, WordsThatMakeNoSense) {
  TempDir dir;
  auto none = run(dir, {"/check"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err,
            "QORSH /CHECK [--format=text|json|sarif] file.bat...\n"
            "QORSH /CHECK --explain [rule-name]\n");
  auto bad = run(dir, {"/check", "--format=xml", "a.bat"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("qorsh: unknown option --format=xml\n", 0), 0u);
}

TEST(CheckE2E, Explain) {
  auto r = runQorsh({"/check", "--explain", "set-blank"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "set-blank\n"
            "  SET with a blank before the equals sign makes a variable whose name ends in that "
            "blank (set x = 1 sets \"x \" to \" 1\").\n"
            "  Fix: Write set x=1, or set \"x=1\" to keep trailing blanks out of the value.\n");
  // The switch also works without /check before it.
  EXPECT_EQ(runQorsh({"--explain", "set-blank"}).out, r.out);
  auto all = runQorsh({"--explain"});
  EXPECT_EQ(all.status, 0);
  // The first name has no line end before it, so it can match at the very start of the output; the
  // other two must begin a later line.
  for (const char* rule : {"syntax-error\n", "\nfall-through\n", "\nlf-line-ends\n"}) {
    EXPECT_NE(all.out.find(rule), std::string::npos) << rule;
  }
  auto unknown = runQorsh({"/check", "--explain", "no-such-rule"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "qorsh: no rule is named no-such-rule\n");
}

}  // namespace
