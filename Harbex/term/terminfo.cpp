/*
 * Supplies the built-in ANSI/VT100 description and the lookup of string capabilities by name. The
 * description is built anew for each caller, who may change it freely; strings with % operations
 * in them, such as "cup", still need expanding with parameters.
 */
#include "Harbex/term/terminfo.h"

namespace harbex::term {

const std::string& Terminfo::stringOf(const std::string& name) const {
  // One lasting empty string stands for all absent names, so the returned reference does not
  // dangle. A reference to a found string lasts as long as its map entry.
  static const std::string none;
  auto it = strings.find(name);
  return it == strings.end() ? none : it->second;
}

Terminfo ansiTerminfo() {
  const std::string esc = "\x1b";
  Terminfo ti;
  ti.names = {"ansi", "the editors' ANSI/VT100"};
  ti.numbers = {{"cols", 80}, {"lines", 24}};
  // The colour strings choose by range: below 8 "setaf" writes 3 and the number, below 16 it
  // writes 9 and the number less 8, and otherwise the 38;5 form.
  ti.strings = {
      {"clear", esc + "[H" + esc + "[2J"},
      {"el", esc + "[K"},
      {"cup", esc + "[%i%p1%d;%p2%dH"},
      {"civis", esc + "[?25l"},
      {"cnorm", esc + "[?25h"},
      {"bold", esc + "[1m"},
      {"rev", esc + "[7m"},
      {"smul", esc + "[4m"},
      {"sgr0", esc + "[m"},
      {"smcup", esc + "[?1049h"},
      {"rmcup", esc + "[?1049l"},
      {"smkx", esc + "[?1h" + esc + "="},
      {"rmkx", esc + "[?1l" + esc + ">"},
      {"kbs", "\x7f"},
      {"kdch1", esc + "[3~"},
      {"kich1", esc + "[2~"},
      {"kcuu1", esc + "OA"},
      {"kcud1", esc + "OB"},
      {"kcuf1", esc + "OC"},
      {"kcub1", esc + "OD"},
      {"khome", esc + "OH"},
      {"kend", esc + "OF"},
      {"kpp", esc + "[5~"},
      {"knp", esc + "[6~"},
      {"kf1", esc + "OP"},
      {"kf2", esc + "OQ"},
      {"kf3", esc + "OR"},
      {"kf4", esc + "OS"},
      {"kf5", esc + "[15~"},
      {"kf6", esc + "[17~"},
      {"kf7", esc + "[18~"},
      {"kf8", esc + "[19~"},
      {"kf9", esc + "[20~"},
      {"kf10", esc + "[21~"},
      {"kf11", esc + "[23~"},
      {"kf12", esc + "[24~"},
      {"kcbt", esc + "[Z"},
      {"setaf", esc + "[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
      {"setab", esc + "[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
  };
  return ti;
}

}  // namespace harbex::term
