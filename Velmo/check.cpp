// Search, Check Batch File: the host's findings in the text, in a list
// dialog that takes the cursor to the one chosen.
#include "Velmo/check.h"

#include <algorithm>

#include "Velmo/editor.h"
#include "Velmo/menu.h"
#include "Velmo/width.h"

namespace velmo {

std::string findingRow(const CheckFinding& f) {
  return std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.text + " [" + f.rule + "]";
}

namespace {

// The rows of text wrapped at blanks within width cells; a word wider than
// that is cut.
std::vector<std::string> wrapped(std::string_view text, int width, size_t rows) {
  std::vector<std::string> out;
  std::string row, word;
  int rowCells = 0, wordCells = 0;
  auto endWord = [&] {
    if (word.empty()) return;
    if (rowCells > 0 && rowCells + 1 + wordCells > width) {
      out.push_back(std::move(row));
      row.clear();
      rowCells = 0;
    }
    if (rowCells > 0) {
      row += ' ';
      ++rowCells;
    }
    row += word;
    rowCells += wordCells;
    word.clear();
    wordCells = 0;
  };
  for (char32_t c : utf32Of(text)) {
    if (c == ' ') {
      endWord();
      continue;
    }
    if (wordCells + runeWidth(c) > width) continue;
    appendUtf8(word, c);
    wordCells += runeWidth(c);
  }
  endWord();
  if (!row.empty()) out.push_back(std::move(row));
  out.resize(rows);
  return out;
}

}  // namespace

void cmdCheck(Editor& e) {
  if (!e.opts.check) return;
  // The text as Save would write it, in UTF-8: changes not yet saved
  // count, and so do the file's line ends.
  Format fmt = e.file.fmt;
  if (e.file.name.empty() && fmt == Format{}) fmt = newFileFormat(e.opts.crlf);
  fmt.enc = Encoding::Utf8;
  fmt.bom = false;
  std::vector<CheckFinding> found = e.opts.check(e.file.name, encodeFile(e.buf.lines(), fmt));
  if (found.empty()) {
    e.msgBox("Check Batch File", {"No findings"}, {"OK"});
    return;
  }
  std::vector<std::string> rows;
  int widest = 0;
  for (const CheckFinding& f : found) {
    rows.push_back(findingRow(f));
    widest = std::max(widest, labelWidth(doubledAmpersands(rows.back())));
  }
  // As wide as the longest row, within the screen; rows that do not fit
  // are cut.
  int listW = std::clamp(widest, 40, std::max(e.ui.cols - 8, 40));
  int listH = std::clamp(static_cast<int>(rows.size()), 1, std::max(e.ui.rows - 12, 3));
  // Under the list, the whole of the highlighted finding, on two rows.
  constexpr size_t kTextRows = 2;
  Dialog d;
  d.title = "Check Batch File";
  d.w = listW + 6;
  d.h = listH + 8 + static_cast<int>(kTextRows);
  d.addLabel(1, 0, "&Findings:");
  Item& list = d.addList("findings", 2, 2, listW, listH, rows, 0);
  std::vector<Item*> text;
  for (size_t k = 0; k < kTextRows; ++k) text.push_back(&d.addLabel(2, listH + 3 + static_cast<int>(k), ""));
  list.onPick = [&](Item& it) {
    std::vector<std::string> shown = wrapped(rows[static_cast<size_t>(it.pick)], listW, kTextRows);
    for (size_t k = 0; k < kTextRows; ++k) text[k]->label = doubledAmpersands(shown[k]);
  };
  list.onPick(list);
  addButtons(d, {"&Go To", "Cancel", "&Help"});
  auto id = e.runDialogWithHelp(d);
  if (!id || *id != "go to") return;
  const CheckFinding& f = found[static_cast<size_t>(list.pick)];
  int64_t row = std::clamp<int64_t>(f.line - 1, 0, e.lastLine());
  size_t index = static_cast<size_t>(std::max<int64_t>(f.column - 1, 0));
  int64_t col = e.indexCol(row, std::min(index, e.line(row).size()));
  e.move(col, row, false);
  e.want = col;
}

}  // namespace velmo
