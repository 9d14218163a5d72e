// The key terminal of the interactive prompt: key codes, one per call, read
// from a terminal device.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "Harbex/term/decode.h"
#include "Harbex/term/input.h"
#include "Harbex/term/terminals.h"
#include "Harbex/term/tty.h"

namespace harbex::term {

class Keys : public KeyTerminal {
 public:
  // The device may also be a KeyTty (it then delivers events, not bytes)
  // and a pauser.
  Keys(std::shared_ptr<Tty> device, const Terminfo& description);
  ~Keys() override;

  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  Status pause() override;
  // The next key code. An Escape byte alone waits briefly for the rest of a
  // sequence before it counts as the Escape key.
  Result<screen::Code> readKey() override;
  Status resume() override;
  // The device's size, or 80 by 24 when it has none.
  std::pair<int, int> size() override;
  Result<size_t> write(std::string_view data) override;
  std::string takePaste() override;
  // Gives the terminal back; later reads fail once the queued codes are out.
  Status close() override;

 private:
  Status fill();
  void enqueue(const screen::Event& ev);

  std::shared_ptr<Tty> t_;
  KeyTty* events_ = nullptr;  // t_ as an event device, if it is one
  Pauser* pauser_ = nullptr;  // t_ as a pauser, if it is one
  KeyDecoder dec_;
  InputDecoder input_{dec_};
  std::deque<screen::Code> queue_;
  std::deque<std::string> pastes_;  // texts of the paste codes in queue_
  std::array<char, 256> buf_{};
  bool closed_ = false;
};

// Opens the terminal and returns its key terminal, or the device's error
// when there is no terminal (the caller then reads plain lines).
Result<std::shared_ptr<Keys>> openKeys();

}  // namespace harbex::term
