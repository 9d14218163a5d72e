// Running batch files: loading, the line loop, CALL of files and labels,
// GOTO's label search, and the end of SETLOCAL frames.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Qorsh/batch.h"

namespace qorsh {

class Shell;

// How deep batch calls (CALL of a file or label, CMD) may nest before the
// chain is stopped with "Batch recursion exceeds stack limits.". Real
// scripts stay far below. A level costs about 2 KB of stack with plain
// lines; lines nested to the parser's limit cost up to about 150 KB, so
// a level is also refused when the thread's stack runs low.
constexpr int kMaxCallDepth = 200;
// SETLOCAL frames one batch context may hold at once.
constexpr int kMaxLocals = 32;

// Whether one more level of batch nesting must be refused: too deep, or too
// little stack left. On refusal the message is written, the ERRORLEVEL set
// to 1 and every running batch file of the chain stopped.
bool nestingRefused(Shell& sh);
// The same for nesting that is not counted (FOR inside FOR): refused only
// when the stack runs low.
bool stackRefused(Shell& sh);

// Runs a batch file to its end and comes back (CALL, and the program's
// batch-file start). False when the file could not be read (the message
// was written and the ERRORLEVEL set to 1).
// argText is the argument text as written (%*); none: the arguments joined.
bool callBatch(Shell& sh, std::string_view name, std::vector<std::string> args,
               std::optional<std::string> argText = std::nullopt);
// A batch file named as a command without CALL. Inside a batch it ends the
// running context and takes its place once the current line has unwound, so
// a batch file that restarts itself does not nest; at the prompt it runs
// like callBatch.
void runBatchFile(Shell& sh, std::string_view name, std::vector<std::string> args,
                  std::optional<std::string> argText = std::nullopt);
// CALL :label: words[0] is the label with its colon, then the arguments.
void callLabel(Shell& sh, std::vector<std::string> words,
               std::optional<std::string> argText = std::nullopt);

// The line loop of one context.
void runBatch(Shell& sh, const std::shared_ptr<BatchFile>& batch);
// The next line. A line that ends in a caret escaping its line end (outside
// double quotes, not itself escaped) comes joined to the next one as the
// file has them, with a line feed between: "a ^" and "b" give "a ^\nb".
std::optional<std::string> nextLine(BatchFile& batch);
// Whether the line, from index from on, ends in a caret that escapes the
// line end: one outside double quotes that no other caret escapes (so an
// odd run of carets; "a^^" ends in a literal caret).
bool endsInCaret(std::string_view line, size_t from = 0);

// GOTO in the given context. Returns false when the label was not found or
// none was given: the message was written and the context ended, and the
// caller's context is the current one for the rest of the line.
bool gotoLabel(Shell& sh, BatchFile& batch, std::string_view text);
// The index of the line that holds label (folded match), searching from pos
// to the end and then from the top; none when no line has it.
std::optional<size_t> findLabel(const BatchFile& batch, std::string_view label);

// Whether the line loop passes over a line without running it: a label, a
// comment or a blank line.
bool skippedBatchLine(std::string_view line);
// The label a line defines as GOTO's search sees it (":name", "::note"
// defines "note"), or none for a line that is not a label line.
std::optional<std::string_view> batchLabel(std::string_view line);

// Ends the newest SETLOCAL frame of the current context, if it has one.
void endlocal(Shell& sh);

// Splits file contents into batch lines: CR LF and LF end lines, one final
// line end is dropped, a lone CR stays in its line.
std::vector<std::string> splitBatchLines(std::string_view text);
// The lines of a batch file's contents: split as above, after a leading
// UTF-8 byte-order mark, with a first line that begins with "#!" emptied.
std::vector<std::string> batchLines(std::string_view text);

}  // namespace qorsh
