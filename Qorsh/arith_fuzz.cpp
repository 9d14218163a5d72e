// Fuzz target: the SET /A evaluator, with a few variables set beforehand.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Qorsh/arith.h"
#include "Qorsh/text.h"

namespace {

// Reads and writes both pass the name through upper, so names differing just in case share one
// entry. An unset name gives nullopt, which the evaluator counts as 0.
class MapVars : public qorsh::ArithVars {
 public:
  std::optional<std::string> get(std::string_view name) override {
    auto it = vars.find(qorsh::upper(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  void set(std::string_view name, std::string value) override {
    vars[qorsh::upper(name)] = std::move(value);
  }
  std::map<std::string, std::string> vars;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Built anew for each input, so assignments made by one cannot affect the next and a failure can
  // be repeated from its input alone.
  MapVars vars;
  vars.vars = {{"A", "5"},       {"B", "-3"},     {"HEX", "0x1F"}, {"OCT", "017"},
               {"BIG", "9223372036854775807"},   {"MIN", "-2147483648"},
               {"WORD", "abc"}, {"EMPTY", ""},   {"SELF", "SELF"}, {"EXPR", "1+2"}};
  auto r = qorsh::evalArith(text, vars);
  if (!r) {
    // The trap turns an error without a message into a crash the fuzzer reports.
    if (r.error().message.empty()) __builtin_trap();
    (void)qorsh::arithErrorLevel(r.error());
  } else {
    (void)qorsh::wrap32(*r);
  }
  return 0;
}
