// The console a shell command runs in: drawn over the whole editor screen,
// it shows what the command writes (as a small terminal that drops escape
// sequences) and gives it the lines typed, read through the key pump.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Brask/keypump.h"
#include "Harbex/io.h"
#include "Harbex/screen/screen.h"

namespace brask {

class Console : public harbex::Reader, public harbex::Writer {
 public:
  // At most this many lines are kept; the oldest go first.
  static constexpr size_t kMaxLines = 1000;

  Console(harbex::screen::Screen* screen, std::shared_ptr<KeyPump> pump);

  // What the command writes: UTF-8 (a character split over two writes is
  // put together), escape sequences dropped. Discarded once closed.
  harbex::Result<size_t> write(std::string_view data) override;
  // A line typed by the user, echoed. Ctrl-C gives the interrupt error;
  // Ctrl-D or Ctrl-Z on an empty line, the end of the keys or a closed
  // console the end of input.
  harbex::Result<size_t> read(char* buf, size_t len) override;

  // Ends the current line when it holds anything, writes text and draws.
  void showLine(std::string_view text);
  // No more drawing and no more keys; returns the keys typed but not
  // entered, for the editor to carry out.
  std::vector<Code> close();

  // The lines as text (tests).
  std::vector<std::string> lines() const;

 private:
  void put(char32_t c);
  void draw();
  void echo();
  void endLine();
  harbex::Result<size_t> give(char* buf, size_t len);

  harbex::screen::Screen* screen_;
  std::shared_ptr<KeyPump> pump_;
  mutable std::mutex mu_;
  std::deque<std::u32string> lines_;
  size_t col_ = 0;
  std::string partial_;  // the start of a character the next write ends
  int esc_ = 0;          // 0 text; 1 after ESC; 2 control sequence; 3 string; 4 ESC in a string
  std::u32string typed_;
  std::deque<Code> keys_;  // keys of a paste not yet taken
  std::string pending_;    // bytes of an entered line not yet read
  bool eof_ = false;
  bool closed_ = false;
};

}  // namespace brask
