// FIND, FINDSTR, SORT and MORE run by the real program over a small set of
// files: standard output, standard error and ERRORLEVEL, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::bash;
using e2e::runQorsh;
using e2e::TempDir;

// A std::string, so that the bash tests below can join it with + into a command line. The other
// tests start the program through runQorsh.
const std::string kBinary = QORSH_BINARY;

// The files every case sees. a.txt mixes line ends and has none at its end.
void writeFiles(const TempDir& dir) {
  // Five lines, the last without a line end: it must still be counted, numbered and printed with
  // "\r\n" like the others.
  dir.write("a.txt", "apple\r\nBanana\ncherry pie\r\napple tart\nzeta");
  dir.write("b.txt", "one\ntwo apple\n");
  dir.write("empty.txt", "");
  // Pairs that differ only in the case of the letter, so that a sort that minds case gives a
  // different order.
  dir.write("case.txt", "b1\nB2\na1\nA2\nb3\n");
  dir.write("utf.txt", "naïve café\nplain\nÉCOLE\n");
  // The byte E9 on its own is not valid UTF-8. FINDSTR must match it and hand it on unchanged.
  dir.write("latin.txt", "caf\xe9\nplain\n");
  dir.write("star.txt", "x*a\nbad\n");
  // The blank line in the middle must not select anything: FINDSTR /G: with this file shows only
  // the cherry and zeta lines, in the order of a.txt and not of this file.
  dir.write("pats.txt", "zeta\n\ncherry\n");
  dir.write("list.txt", "a.txt\r\nb.txt\n");
  // In a folder of its own, so "findstr apple *.txt" must not show it. A new .txt file beside the
  // others that holds "apple" would change that row's result.
  dir.write("sub/c.txt", "apple in sub\n");
}

// The texts are std::string because withLevel() builds many of the scripts at run time.
struct Case {
  const char* name;
  std::string script;  // lines of a batch file after "@echo off"
  std::string out;
  std::string err;
  // Has a default so that rows which read no standard input can leave it out.
  std::string input = "";
};

// Makes a new directory with a full set of files for each case, so no case sees what another
// wrote. The exit status is not compared; the level is part of the expected output where
// withLevel() is used.
void check(const Case& c) {
  TempDir dir;
  writeFiles(dir);
  dir.write("t.bat", "@echo off\r\n" + c.script);
  e2e::Options o;
  o.dir = dir.path();
  o.input = c.input;
  auto r = runQorsh({"t.bat"}, o);
  EXPECT_FALSE(r.timedOut) << c.name;
  EXPECT_EQ(r.out, c.out) << c.name;
  EXPECT_EQ(r.err, c.err) << c.name;
}

// Runs the command and shows the ERRORLEVEL it left.
std::string withLevel(const std::string& command) { return command + "\necho [%errorlevel%]\n"; }

// Named files get a header in capitals, even when no line matches; piped input gets none. The
// level is 0 when something was found in at least one file, 1 when nothing was, and 2 for a bad
// command line. The "missing beside found" row joins the two outputs with 2>&1, which also checks
// where the message falls among the results.
TEST(FindE2E, SwitchesHeadersAndLevels) {
  const Case cases[] = {
      {"named input", withLevel("find \"apple\" a.txt"),
       "\r\n---------- A.TXT\r\napple\r\napple tart\r\n[0]\r\n", ""},
      {"count per file", withLevel("find /c \"apple\" a.txt b.txt"),
       "\r\n---------- A.TXT: 2\r\n\r\n---------- B.TXT: 1\r\n[0]\r\n", ""},
      {"count of standard input", withLevel("type a.txt | find /c \"apple\""), "2\r\n[0]\r\n",
       ""},
      {"numbered non-matching", withLevel("type a.txt | find /v /n \"apple\""),
       "[2]Banana\r\n[3]cherry pie\r\n[5]zeta\r\n[0]\r\n", ""},
      {"ignoring case", withLevel("find /i \"APPLE\" b.txt"),
       "\r\n---------- B.TXT\r\ntwo apple\r\n[0]\r\n", ""},
      {"ignoring case beyond ASCII", withLevel("find /i \"école\" utf.txt"),
       "\r\n---------- UTF.TXT\r\nÉCOLE\r\n[0]\r\n", ""},
      {"non-ASCII text", withLevel("find \"café\" utf.txt"),
       "\r\n---------- UTF.TXT\r\nnaïve café\r\n[0]\r\n", ""},
      {"nothing found", withLevel("find \"zzz\" a.txt"), "\r\n---------- A.TXT\r\n[1]\r\n", ""},
      {"empty file", withLevel("find /c \"apple\" empty.txt"),
       "\r\n---------- EMPTY.TXT: 0\r\n[1]\r\n", ""},
      {"folder", withLevel("find \"apple\" sub"),
       "\r\n---------- SUB\\C.TXT\r\napple in sub\r\n[0]\r\n", ""},
      {"missing file", withLevel("find \"x\" nosuch.txt"), "[1]\r\n",
       "File not found - NOSUCH.TXT\r\n"},
      {"missing beside found", withLevel("find \"apple\" b.txt nosuch.txt 2>&1"),
       "\r\n---------- B.TXT\r\ntwo apple\r\nFile not found - NOSUCH.TXT\r\n[0]\r\n", ""},
      {"no operand", withLevel("find /i"), "[2]\r\n", "FIND: Parameter format not correct\r\n"},
      // The empty text is in no line: /V of it selects every line, so the
      // usual idioms count and number the lines.
      {"count lines", withLevel("find /c /v \"\" a.txt"), "\r\n---------- A.TXT: 5\r\n[0]\r\n",
       ""},
      {"number lines", withLevel("type b.txt | find /n /v \"\""),
       "[1]one\r\n[2]two apple\r\n[0]\r\n", ""},
      {"empty text", withLevel("find \"\" b.txt"), "\r\n---------- B.TXT\r\n[1]\r\n", ""},
  };
  for (const auto& c : cases) check(c);
}

// Output appended to the file being read does not come back as input (the
// file is larger than what the filters read and write at once).
TEST(FindE2E, OutputAppendedToItsOwnInput) {
  TempDir dir;
  std::string lines, shown;
  for (int i = 0; i < 5000; ++i) {
    // The number makes each line different, so a line lost, repeated or out of order shows up in
    // the comparison. The 5000 lines come to about 549,000 bytes.
    std::string line = "line " + std::to_string(i) + std::string(100, '.');
    lines += line + "\n";
    // The same line as the filters print it: they turn "\n" into "\r\n".
    shown += line + "\r\n";
  }
  dir.write("self.txt", lines);
  e2e::Options o;
  o.dir = dir.path();
  // The second command starts from the file as the first left it, so MORE reads the original
  // lines, the FIND header and the lines FIND added.
  auto r = runQorsh({"/c", "find /v \"\" self.txt >> self.txt& more self.txt >> self.txt"}, o);
  EXPECT_FALSE(r.timedOut);
  std::string found = lines + "\r\n---------- SELF.TXT\r\n" + shown;
  // MORE prints each line with "\r\n", so the original part, which has "\n" in the file, comes out
  // as shown too.
  std::string more = shown + "\r\n---------- SELF.TXT\r\n" + shown;
  // Compared with == inside EXPECT_TRUE, so a failure prints the file's size instead of more than
  // two million bytes of text.
  EXPECT_TRUE(dir.read("self.txt") == found + more) << dir.read("self.txt").size();
}

TEST(FindstrE2E, SwitchesStringsAndNames) {
  // File names come before the lines when several files, a wildcard or /F: is given, not for one
  // plain name. "a.t" as an expression matches the "art" in "apple tart", and as a literal matches
  // nothing, which tells the two modes apart. /C: strings are literal unless /R is given.
  const Case cases[] = {
      {"words are alternatives", withLevel("findstr \"apple pie\" a.txt"),
       "apple\r\ncherry pie\r\napple tart\r\n[0]\r\n", ""},
      {"/C: is one phrase", withLevel("findstr /c:\"apple pie\" a.txt"), "[1]\r\n", ""},
      {"/C: with blanks", withLevel("findstr /C:\"cherry pie\" /c:zeta a.txt"),
       "cherry pie\r\nzeta\r\n[0]\r\n", ""},
      {"expression", withLevel("findstr /r \"^a.*t$\" a.txt"), "apple tart\r\n[0]\r\n", ""},
      {"literal", withLevel("findstr /l \"a.t\" a.txt"), "[1]\r\n", ""},
      {"expression by default", withLevel("findstr \"a.t\" a.txt"), "apple tart\r\n[0]\r\n", ""},
      {"/C: is literal", withLevel("findstr /c:\"e.t\" a.txt"), "[1]\r\n", ""},
      {"/R before /C:", withLevel("findstr /r /c:\"e.t\" a.txt"), "apple tart\r\n[0]\r\n", ""},
      {"names and numbers", withLevel("findstr /n apple a.txt b.txt"),
       "a.txt:1:apple\r\na.txt:4:apple tart\r\nb.txt:2:two apple\r\n[0]\r\n", ""},
      {"wildcard shows names", withLevel("findstr apple *.txt"),
       "a.txt:apple\r\na.txt:apple tart\r\nb.txt:two apple\r\n[0]\r\n", ""},
      {"standard input", withLevel("type a.txt | findstr /n a"),
       "1:apple\r\n2:Banana\r\n4:apple tart\r\n5:zeta\r\n[0]\r\n", ""},
      {"whole line ignoring case", withLevel("findstr /i /x APPLE a.txt"), "apple\r\n[0]\r\n",
       ""},
      {"begins", withLevel("findstr /b apple a.txt"), "apple\r\napple tart\r\n[0]\r\n", ""},
      {"ends", withLevel("findstr /e pie a.txt"), "cherry pie\r\n[0]\r\n", ""},
      {"begins wins over ends", withLevel("findstr /b /e apple a.txt"),
       "apple\r\napple tart\r\n[0]\r\n", ""},
      {"letters in one word", withLevel("findstr /in APPLE b.txt"), "2:two apple\r\n[0]\r\n", ""},
      {"not matching", withLevel("findstr /v /n a b.txt"), "1:one\r\n[0]\r\n", ""},
      {"nothing found", withLevel("findstr zzz a.txt"), "[1]\r\n", ""},
      {"non-ASCII", withLevel("findstr naïve utf.txt"), "naïve café\r\n[0]\r\n", ""},
      {"not UTF-8", withLevel("findstr /r \"^caf\xe9$\" latin.txt"), "caf\xe9\r\n[0]\r\n", ""},
      {"leading star is itself", withLevel("findstr \"*a\" star.txt"), "x*a\r\n[0]\r\n", ""},
      {"missing file", withLevel("findstr x nosuch.txt"), "[1]\r\n",
       "FINDSTR: Cannot open nosuch.txt\r\n"},
      {"no search string", withLevel("findstr"), "[2]\r\n", "FINDSTR: Bad command line\r\n"},
      {"bad expression", withLevel("findstr /r \"[]\" a.txt"), "[2]\r\n",
       "FINDSTR: Bad command line\r\n"},
      // Switch words that are not FINDSTR's own are refused, never read
      // letter by letter.
      {"unknown switch", withLevel("findstr /s apple a.txt"), "[2]\r\n",
       "FINDSTR: Bad command line\r\n"},
      {"offline files", withLevel("findstr /OFFLINE apple b.txt"), "two apple\r\n[0]\r\n", ""},
      {"strings from a file", withLevel("findstr /g:pats.txt a.txt"),
       "cherry pie\r\nzeta\r\n[0]\r\n", ""},
      {"missing strings file", withLevel("findstr /g:nosuch.txt a.txt"), "[2]\r\n",
       "FINDSTR: Cannot open nosuch.txt\r\n"},
      {"strings file is a folder", withLevel("findstr /g:sub a.txt"), "[2]\r\n",
       "FINDSTR: Cannot open sub\r\n"},
      {"files from a file", withLevel("findstr /f:list.txt /n apple"),
       "a.txt:1:apple\r\na.txt:4:apple tart\r\nb.txt:2:two apple\r\n[0]\r\n", ""},
  };
  for (const auto& c : cases) check(c);
}

TEST(SortMoreE2E, OrderInputsAndMessages) {
  // Sorting ignores case. The "more of files" row first runs a FIND that finds nothing, which sets
  // the level to 1; that it is still 1 afterwards shows that MORE leaves the level alone. MORE
  // ends standard input with an extra empty line, even when the input is empty, but adds none
  // after named files.
  const Case cases[] = {
      {"several inputs", "sort a.txt b.txt\n",
       "apple\r\napple tart\r\nBanana\r\ncherry pie\r\none\r\ntwo apple\r\nzeta\r\n", ""},
      // Lines that differ only in case keep their order, reversed or not.
      {"stable", "sort case.txt\n", "a1\r\nA2\r\nb1\r\nB2\r\nb3\r\n", ""},
      {"reverse", "type case.txt | sort /r\n", "b3\r\nB2\r\nb1\r\nA2\r\na1\r\n", ""},
      {"equal lines stay in order", "(echo B& echo b& echo B) | sort /r\n", "B\r\nb\r\nB\r\n", ""},
      {"missing input", withLevel("find \"z\" b.txt > nul\nsort nosuch.txt b.txt"),
       "one\r\ntwo apple\r\n[1]\r\n", "The system cannot find the file specified.\r\n"},
      {"empty input", "sort < empty.txt\n", "", ""},
      {"more of files", withLevel("find \"z\" b.txt > nul\nmore a.txt b.txt"),
       "apple\r\nBanana\r\ncherry pie\r\napple tart\r\nzeta\r\none\r\ntwo apple\r\n[1]\r\n", ""},
      {"more of standard input", "type b.txt | more\nmore < empty.txt\n",
       "one\r\ntwo apple\r\n\r\n\r\n", ""},
      {"more at the prompt's input", "more\n", "x\r\ny\r\n\r\n", "", "x\ny"},
  };
  for (const auto& c : cases) check(c);

  // Kept out of the table because the message holds the full path of the directory, which check()
  // creates for itself and a row cannot know beforehand.
  TempDir dir;
  dir.write("t.bat", "@echo off\nmore nosuch.txt\n");
  e2e::Options o;
  o.dir = dir.path();
  auto r = runQorsh({"t.bat"}, o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot access file " + dir.shellPath() + "\\nosuch.txt\r\n");
}

// An input large enough to be sorted in parts on several threads and merged
// comes out as one stable sort of the whole gives it: a few hundred kinds of
// line, each many times over and in several cases (whose input order must
// hold wherever the parts meet), lines sharing long prefixes, short and
// empty lines.
TEST(SortMoreE2E, LargeInputInPartsMatchesOneStableSort) {
  const char* words[] = {"apple", "Apple", "APPLE", "applesauce", "banana", "Band", "b", "", "cherry pie",
                         "Cherry Pie", "cherry pies", "zeta", "a"};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<std::string> lines;
  size_t bytes = 0;
  while (bytes < (13u << 20)) {
    std::string line = words[next() % std::size(words)];
    for (int k = next() % 3; k > 0; --k) line += std::string(" ") + words[next() % std::size(words)];
    bytes += line.size() + 1;
    lines.push_back(std::move(line));
  }
  std::string text;
  text.reserve(bytes);
  for (const auto& l : lines) text += l + "\n";
  TempDir dir;
  dir.write("big.txt", text);
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  std::vector<std::pair<std::string, const std::string*>> keyed;
  for (const auto& l : lines) keyed.emplace_back(lower(l), &l);
  for (bool reverse : {false, true}) {
    auto order = keyed;
    std::stable_sort(order.begin(), order.end(), [reverse](const auto& x, const auto& y) {
      return reverse ? y.first < x.first : x.first < y.first;
    });
    std::string want;
    want.reserve(bytes + lines.size());
    for (const auto& [key, line] : order) want += *line + "\r\n";
    dir.write("t.bat", std::string("@echo off\nsort ") + (reverse ? "/r " : "") + "big.txt > out.txt\n");
    e2e::Options o;
    o.dir = dir.path();
    auto r = runQorsh({"t.bat"}, o);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.read("out.txt") == want) << (reverse ? "sort /r" : "sort");
  }
}

// The filters hand on what they have as they go: behind a producer that
// never ends they answer at once, and when the reader at the end goes away
// the whole pipeline stops.
TEST(FiltersE2E, StreamBehindAnEndlessProducer) {
  TempDir dir;
  dir.write("loop.bat", "@echo off\n:again\necho tick\necho tock\ngoto again\n");
  std::string q = "'" + kBinary + "'";
  // FIND drops the tock lines before FINDSTR counts, so the numbers run 1, 2, 3 without gaps. A
  // filter that waited for the end of its input would hang the test, as the producer has none.
  // PIPESTATUS has to be read by the very next command, and its entry 0 is the program's status.
  EXPECT_EQ(bash(dir, q + " /c \"call loop.bat | find \\\"tick\\\" | findstr /n t | more\" | "
                          "head -3\necho \"status ${PIPESTATUS[0]}\"\n"),
            "1:tick\r\n2:tick\r\n3:tick\r\nstatus 1\n");
}

TEST(FiltersE2E, PipelineEndsWhenItsReaderStops) {
  TempDir dir;
  std::string big;
  // Each number from 0 to 999 comes 300 times. 271 of them hold a 7, so 81,300 lines pass FINDSTR,
  // well over a megabyte: far too much to sit in a pipe once head has gone.
  for (int i = 0; i < 300000; ++i) big += "line " + std::to_string(i % 1000) + " of text\r\n";
  dir.write("big.txt", big);
  std::string q = "'" + kBinary + "'";
  // SORT has to read everything before it prints. In text order 107 is the first number with a 7
  // in it, ahead of 17 and 7, and its 300 copies stand together, so head gets the same line twice.
  EXPECT_EQ(bash(dir, q + " /c \"type big.txt | findstr 7 | sort | more\" | head -2\n"
                          "echo \"status ${PIPESTATUS[0]}\"\n"),
            "line 107 of text\r\nline 107 of text\r\nstatus 1\n");
}

}  // namespace
