/*
 * Cuts command text into words with two scanners. The first, shared by two splitters that differ
 * only in their separator test, flips its state at each double quote and leaves the quote in the
 * word; stripping quotes is a separate step. The second resolves backslashes and quotes while it
 * reads and marks each word that had a quote.
 */
#include "Qorsh/args.h"

#include <algorithm>

#include "Qorsh/text.h"

namespace qorsh {

namespace {

// Words separated by characters for which isSep holds, outside double
// quotes; the quotes stay in their words and empty words are dropped.
template <class IsSep>
std::vector<std::string> splitQuoted(std::string_view text, IsSep isSep) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && isSep(c)) {
      if (!cur.empty()) words.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is emptied before the next word.
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

}  // namespace

std::vector<std::string> splitArgs(std::string_view text) {
  return splitQuoted(text, [](char c) { return isBlank(c) || c == ',' || c == ';' || c == '='; });
}

std::vector<std::string> splitAtBlanks(std::string_view text) { return splitQuoted(text, isBlank); }

std::string_view argumentText(std::string_view text) {
  size_t start = text.find_first_not_of(" \t,;=");
  if (start == std::string_view::npos) return {};
  // Only blanks go at the end: "a,b, " gives "a,b,".
  return trimBlanks(text.substr(start));
}

std::vector<std::string> unquoteArgs(std::vector<std::string> words) {
  for (auto& w : words) w.erase(std::remove(w.begin(), w.end(), '"'), w.end());
  return words;
}

std::vector<ProgramWord> splitCommandLine(std::string_view text) {
  std::vector<ProgramWord> words;
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && isBlank(text[i])) ++i;
    if (i == n) break;
    ProgramWord word;
    bool inQuotes = false;
    while (i < n && (inQuotes || !isBlank(text[i]))) {
      char c = text[i];
      if (c == '\\') {
        size_t end = std::min(text.find_first_not_of('\\', i), n);
        size_t run = end - i;
        if (end == n || text[end] != '"') {
          word.text.append(run, '\\');
          i += run;
          continue;
        }
        word.text.append(run / 2, '\\');
        i += run;
        // Three backslashes and a quote give one backslash and a literal quote, with grouping
        // unchanged; after an even run, i rests on the quote for the next pass.
        if (run % 2 == 1) {
          word.text += '"';
          word.quoted = true;
          ++i;
        }
        continue;
      }
      if (c == '"') {
        word.quoted = true;
        // In "a""b" the middle pair adds one quote and the group stays open.
        if (inQuotes && i + 1 < n && text[i + 1] == '"') {
          word.text += '"';
          i += 2;
          continue;
        }
        inQuotes = !inQuotes;
        ++i;
        continue;
      }
      word.text += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace qorsh
