// What the editor benchmarks share: their text files and their medians.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// lines lines of 80 bytes each, the first one "line 0000001 of the benchmark
// text, ..." filled out with dots.
inline void writeLines(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary);
  std::string buf;
  char line[96];
  for (long i = 1; i <= lines; ++i) {
    int n = std::snprintf(line, sizeof line,
                          "line %07ld of the benchmark text, with words to fill it out", i);
    buf.append(line, static_cast<size_t>(n));
    buf.append(static_cast<size_t>(79 - n), '.');
    buf += '\n';
    if (buf.size() > (1 << 22)) {
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

// The middle value (the upper one of the two middle values of an even
// count); 0 for none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
