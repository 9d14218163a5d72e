// The line editor of the interactive prompt: reads one command line from a
// key terminal and redraws it in place after the prompt while the user
// edits it, with the command history, the function-key template commands,
// Tab completion, the reverse search through the lines entered before
// (Ctrl+R) and the suggestion of such a line after what is typed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Harbex/result.h"
#include "Harbex/term/terminals.h"
#include "Qorsh/complete.h"
#include "Qorsh/history.h"
#include "Qorsh/linecolor.h"

namespace qorsh {

// What a suggestion is drawn between: faint text; the Windows console has
// no faint text, and draws it grey instead.
#ifdef _WIN32
constexpr std::string_view kSuggestionOn = "\x1b[90m";
constexpr std::string_view kSuggestionOff = "\x1b[39m";
#else
constexpr std::string_view kSuggestionOn = "\x1b[2m";
constexpr std::string_view kSuggestionOff = "\x1b[22m";
#endif

// The complete lines Tab may put in place of the text before the cursor.
using Completer = std::function<std::vector<std::string>(std::string_view before)>;
// The candidates of a menu of completions for the text before the cursor.
using MenuCompleter = std::function<CompletionSet(std::string_view before)>;
// The paint of each byte of the line (its lines joined with line feeds).
using Painter = std::function<std::vector<Paint>(std::string_view text)>;
// Whether an entry (its lines joined with line feeds) needs another line.
using Continues = std::function<bool(std::string_view entry)>;

class LineEditor {
 public:
  explicit LineEditor(std::shared_ptr<harbex::term::KeyTerminal> t, Completer complete = {});

  // Shows the prompt and reads one line (UTF-8). The line is added to the
  // history. Ctrl+C gives the "interrupted" error; a terminal read error is
  // returned as it comes.
  harbex::Result<std::string> readLine(std::string_view prompt);

  History& history() { return hist_; }
  // The lines entered before, oldest first (earlier sessions' ones, then
  // this session's), that Ctrl+R searches and suggestions come from.
  std::vector<std::string>& past() { return past_; }
  // Takes in earlier sessions' lines, oldest first, before the first line
  // is read: all can be searched, and the newest also go into the history
  // the history keys step through.
  void remember(const std::vector<std::string>& lines);
  // Whether a suggestion shows after the typed text (in a dim colour, so
  // only where the terminal shows colours).
  void showSuggestions(bool on) { hints_ = on; }
  // With a rule set, Enter on an entry that needs another line starts that
  // line after morePrompt instead of ending the entry: the entry's lines are
  // edited, recalled and run as one.
  void setContinuation(Continues rule, std::string morePrompt) {
    continues_ = std::move(rule);
    morePrompt_ = std::move(morePrompt);
  }
  // Whether the terminal is asked for bracketed pastes while a line is
  // read: a pasted text then comes whole, its lines taken one after another
  // as if typed.
  void takePastes(bool on) { pastes_ = on; }
  // Tab with candidates that know what a menu shows of them: a second Tab
  // opens the menu of them below the line. Used instead of the completer.
  void setMenuCompleter(MenuCompleter complete) { menuComplete_ = std::move(complete); }
  // Colours the line as it is drawn; none: the line in the terminal's
  // own colour.
  void setPainter(Painter paint) { paint_ = std::move(paint); }
  Painter& painter() { return paint_; }

 private:
  using Runes = std::vector<int32_t>;
  enum class Step { Edit, Accept, Interrupt };
  struct Pick {
    enum { None, Run, Edit } how = None;
  };

  harbex::Result<std::string> edit();
  // The next key: keys of a paste not yet taken come first.
  harbex::Result<harbex::screen::Code> nextKey();
  void queuePaste(std::string_view text);
  harbex::Result<Step> handle(harbex::screen::Code key);
  std::string accept();
  harbex::Error interrupt();

  void stepRight();
  size_t clusterBefore(size_t at) const;
  size_t clusterAfter(size_t at) const;
  void wordLeft();
  void wordRight();
  void toggleInsert();
  void type(int32_t c);
  void setLine(std::string_view text);
  void recall(int i);
  Runes templateRunes() const;

  void historyBack();
  void historyForward();
  void historyOldest();
  void historyNewest();
  harbex::Status copyUpTo();
  void copyRest();
  harbex::Status deleteUpTo();
  void searchBack();
  harbex::Status pickNumber();
  harbex::Result<Step> pickFromList();
  void complete();
  void endCycle();
  // A key while the menu of completions is open: moves in it, or closes it
  // (and then, but for Escape, does its usual work).
  harbex::Result<Step> handleMenu(harbex::screen::Code key);
  void menuSelect(int i);
  std::vector<std::string> menuLines();
  void startSearch();
  harbex::Result<Step> handleSearch(harbex::screen::Code key);
  // Looks for the query from the line before index `before` back, past
  // lines equal to the one shown with skipShown; the line shows the match,
  // or stays as it was when there is none.
  void searchFrom(int before, bool skipShown);
  std::string searchPrompt() const;
  std::string suggestion() const;
  bool takeSuggestion();

  harbex::Result<std::optional<int32_t>> askChar(std::string_view question);
  harbex::Result<std::optional<int>> askNumber();
  harbex::Result<Pick> listPopup();
  std::vector<std::string> listLines(int first, int height, int selected) const;
  int listHeight() const;

  void draw();
  // The row, counted from the prompt's first, that the cursor of the last
  // draw is on once the terminal has wrapped that draw again at width W.
  int rowAtWidth(int W) const;
  int width() const;
  void write(std::string_view s) { (void)t_->write(s); }

  std::shared_ptr<harbex::term::KeyTerminal> t_;
  History hist_;
  Completer complete_;
  MenuCompleter menuComplete_;
  Painter paint_;
  int cursorRow_ = 0;
  std::vector<std::string> popup_;
  // The last draw in columns from the prompt's start: the width it was made
  // for (0: nothing drawn yet), the cursor, the end of the text, and the
  // columns of each popup line under it.
  struct Layout {
    int width = 0;
    int cursor = 0;
    int end = 0;
    std::vector<int> popup;
  };
  Layout drawn_;

  // The line being read.
  std::string prompt_;
  Runes line_;
  size_t cursor_ = 0;
  bool insert_ = true;
  CompletionSet cycle_;  // Tab candidates
  int cycleAt_ = -1;     // the candidate shown, -1: no cycle
  bool tabbed_ = false;  // a Tab found several candidates: the next opens the menu
  // The menu of completions, while it is open: the candidate chosen, the
  // first one shown, and the line as it was before the menu opened.
  struct Menu {
    int selected = 0;
    int first = 0;
    Runes line;
    size_t cursor = 0;
    int labelsAt = 0;   // the screen width labelCols was measured at
    int labelCols = 0;  // the columns of the widest label
  };
  std::optional<Menu> menu_;
  bool ending_ = false;             // the last draw of the line: no suggestion

  // A reverse search going on: what is looked for, the line that matched
  // (an index into past_), and the line as it was before the search.
  struct Search {
    std::string query;
    int at = -1;
    bool failed = false;
    Runes line;
    size_t cursor = 0;
    int labelsAt = 0;   // the screen width labelCols was measured at
    int labelCols = 0;  // the columns of the widest label
  };
  std::optional<Search> search_;

  std::vector<std::string> past_;
  bool hints_ = false;

  Continues continues_;
  std::string morePrompt_;
  bool pastes_ = false;
  // Keys of a paste still to be taken, for this line and the next ones.
  std::deque<harbex::screen::Code> pending_;
};

class Shell;

// Makes sh.editor over sh.term, with Tab completion against the shell.
void openLineEditor(Shell& sh);
// Reads one line through sh.editor. An answer to a question neither enters
// nor recalls the command history.
harbex::Result<std::string> readThroughEditor(Shell& sh, std::string_view prompt, bool answer);

}  // namespace qorsh
