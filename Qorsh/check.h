// The batch-file checker (qorsh /check): reads a batch file the way running
// it would (the same line reader, line joining, percent expansion and
// parser), runs nothing, follows its labels, CALLs and GOTOs, and reports
// the classic mistakes as findings. Each rule speaks only when it is sure.
// Editors check the text they hold with checkBatchText and jump to the
// findings it returns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/host.h"
#include "Harbex/io.h"
#include "Qorsh/drives.h"

namespace qorsh {

struct CheckFinding {
  std::string file;
  size_t line = 0;    // from 1
  size_t column = 0;  // from 1, in characters of the line
  std::string rule;   // the rule's name, as --explain takes it
  std::string text;   // what is wrong, one sentence without a final stop
  bool operator==(const CheckFinding&) const = default;
};

struct CheckRule {
  std::string_view name;
  std::string_view explanation;  // one sentence: what goes wrong
  std::string_view hint;         // how to fix it
};

// Every rule, in the order --explain lists them.
const std::vector<CheckRule>& checkRules();
// The rule of that name, or null.
const CheckRule* findCheckRule(std::string_view name);

// The findings in the contents of one batch file, ordered by line and
// column; file is only copied into them. "rem check:ignore rule-name" (or
// ":: check:ignore rule-name") on the line of a finding or the line before
// silences it.
std::vector<CheckFinding> checkBatchText(std::string_view file, std::string_view contents);

// The same findings in an editor's own form: a struct of line, column,
// rule and text, in that order.
template <class EditorFinding>
std::vector<EditorFinding> checkForEditor(const std::string& file, std::string_view contents) {
  std::vector<EditorFinding> out;
  for (CheckFinding& f : checkBatchText(file, contents)) {
    out.push_back({static_cast<decltype(EditorFinding::line)>(f.line),
                   static_cast<decltype(EditorFinding::column)>(f.column), std::move(f.rule),
                   std::move(f.text)});
  }
  return out;
}

enum class CheckFormat { Text, Json, Sarif };

// One "FILE:LINE:COLUMN: warning: text [rule]" line per finding; a JSON
// array of finding objects; or a SARIF 2.1.0 log. Lines end in LF.
std::string formatFindings(const std::vector<CheckFinding>& findings, CheckFormat format);

// What --explain prints for a rule: its name, the explanation and the hint.
std::string explainRule(const CheckRule& rule);

// The checker's command line: the words after /check. Files are named as
// the shell names them (drive letters against cwd) and read through files;
// the report goes to out, problems to err. Returns the exit status: 0 when
// nothing was found, 1 when findings were reported, 2 when a file could not
// be read, the report could not be written or the words make no sense.
int runCheck(const std::vector<std::string>& words, const Drives& drives, std::string_view cwd,
             harbex::Files& files, harbex::Writer& out, harbex::Writer& err);

}  // namespace qorsh
