/*
 * Checks the prompt history first by itself, then through an editor whose prompts are filled from
 * a store kept in memory. The editor cases judge a recalled line by its effect: the text it
 * changes or the place where its search lands.
 */
#include "Brask/history.h"

#include <gtest/gtest.h>

#include "Brask/editor_testing.h"

namespace brask {
namespace {

using tests::EditorFixture;

TEST(PromptHistory, WalksByPrefix) {
  PromptHistory h;
  for (const char* l : {"set nu", "s/a/b/", "set list", "w", "set nu"}) h.add(l);
  EXPECT_EQ(h.lines(), (std::vector<std::string>{"s/a/b/", "set list", "w", "set nu"}));
  auto w = h.begin("se");
  EXPECT_EQ(h.older(w), "set nu");
  EXPECT_EQ(h.older(w), "set list");
  // Only s/a/b/ is left below and it does not begin with se, so the walk stays on set list and
  // newer goes on from there, past w.
  EXPECT_EQ(h.older(w), std::nullopt);
  EXPECT_EQ(h.newer(w), "set nu");
  EXPECT_EQ(h.newer(w), "se");
  EXPECT_EQ(h.newer(w), std::nullopt);
  auto all = h.begin("");
  EXPECT_EQ(h.older(all), "set nu");
  EXPECT_EQ(h.older(all), "w");
  PromptHistory big;
  for (size_t i = 0; i < PromptHistory::kMaxLines + 5; ++i) big.add(std::to_string(i));
  EXPECT_EQ(big.lines().size(), PromptHistory::kMaxLines);
  // Of the 505 different lines added, the oldest five, 0 to 4, were dropped.
  EXPECT_EQ(big.lines().front(), "5");
}

// Keeps one list per prompt kind; loading a kind not seen before gives an empty list.
class MemoryStore : public HistoryStore {
 public:
  harbex::Result<std::vector<std::string>> load(char kind) override { return lines[kind]; }
  harbex::Status append(char kind, std::string_view line) override {
    lines[kind].emplace_back(line);
    return {};
  }
  std::map<char, std::vector<std::string>> lines;
};

TEST(PromptHistory, UpAndDownAtThePromptsAndTheStore) {
  MemoryStore store;
  store.lines[':'] = {"s/x/y/", "set nu"};
  store.lines['/'] = {"beta"};
  struct Case {
    const char* keys;
    const char* text;
    Pos cursor;
  };
  // In the last case the first Up recalls al and the second beta, which starts at column 8;
  // stopping at al would land on column 2.
  for (const Case& c : {
           Case{":<Up><CR>", "x alpha beta", {0, 0}},  // ":set nu" again changes no text
           Case{":<Up><Up><CR>", "y alpha beta", {0, 0}},
           Case{":s<Up><CR>", "x alpha beta", {0, 0}},  // "set nu" begins with "s" too, and is newer
           Case{":s/<Up><CR>", "y alpha beta", {0, 0}},
           Case{":s/<Up><Down><BS><BS><CR>", "x alpha beta", {0, 0}},
           Case{"/<Up><CR>", "x alpha beta", {0, 8}},
           Case{"/al<CR>0/<Up><Up><CR>", "x alpha beta", {0, 8}},
       }) {
    EditorFixture f;
    f.load("x alpha beta");
    // Each case gets its own copy, so lines appended by one do not show up in the next.
    MemoryStore copy = store;
    f.ed.setHistoryStore(&copy);
    f.type(c.keys);
    EXPECT_EQ(f.text(), c.text) << c.keys;
    EXPECT_EQ(f.cursor(), c.cursor) << c.keys << " cursor " << f.cursor().line << "," << f.cursor().col;
  }
  MemoryStore fresh;
  EditorFixture f;
  f.load("x");
  f.ed.setHistoryStore(&fresh);
  // The prompt left with Esc must add nothing to the store.
  f.type(":set nu<CR>/x<CR>:<Esc>");
  EXPECT_EQ(fresh.lines[':'], (std::vector<std::string>{"set nu"}));
  EXPECT_EQ(fresh.lines['/'], (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace brask
