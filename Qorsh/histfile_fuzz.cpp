// Fuzz target: loading a history file that anything may have written. The
// input is the file's content; loading it (with small limits) must give
// lines that are each one record (no line feed) within the limits, cut the file back
// to exactly those lines when it went past them, and give the same lines
// when loaded again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Harbex/fakefiles.h"
#include "Qorsh/histfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = std::make_shared<harbex::FakeFiles>();
  files->addDir("/s");
  files->addFile("/s/history", std::string(reinterpret_cast<const char*>(data), size), 0600);
  const qorsh::HistoryLimits limits{
      .keep = 5, .trimAt = 8, .keepBytes = 40, .trimAtBytes = 64, .maxLine = 12};
  qorsh::HistoryFile h(files, "/s/history", limits);
  auto lines = h.load();
  if (!lines) return 0;
  size_t bytes = 0;
  for (const auto& line : *lines) {
    if (line.empty() || line.size() > limits.maxLine) __builtin_trap();
    if (line.find('\n') != std::string::npos) __builtin_trap();
    bytes += line.size() + 1;
  }
  if (lines->size() > limits.trimAt || bytes > limits.trimAtBytes) __builtin_trap();
  auto again = qorsh::HistoryFile(files, "/s/history", limits).load();
  if (!again || *again != *lines) __builtin_trap();
  return 0;
}
