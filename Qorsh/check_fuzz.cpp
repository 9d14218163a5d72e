// Fuzz target: the batch-file checker. The input is the contents of a batch
// file; every report form is made from the findings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Qorsh/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto findings = qorsh::checkBatchText("f.bat", input);
  for (const auto& f : findings) {
    if (f.line == 0 || f.column == 0 || !qorsh::findCheckRule(f.rule)) __builtin_trap();
  }
  volatile size_t sink = 0;
  for (auto format : {qorsh::CheckFormat::Text, qorsh::CheckFormat::Json, qorsh::CheckFormat::Sarif}) {
    sink = sink + qorsh::formatFindings(findings, format).size();
  }
  (void)sink;
  return 0;
}
