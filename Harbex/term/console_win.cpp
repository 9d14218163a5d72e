// The Windows console behind WinTty: the kernel32 console calls on the
// process's console input and output.
#ifdef _WIN32

// clang-format off
#include <windows.h>
// clang-format on

#include <cstdlib>

#include "Harbex/term/fullscreen.h"
#include "Harbex/term/tty_win.h"
#include "Harbex/win.h"

namespace harbex::term {

namespace {

using ReadConsoleInputFn = BOOL(WINAPI*)(HANDLE, PINPUT_RECORD, DWORD, LPDWORD);

// ReadConsoleInputW, looked up in kernel32 the first time it is needed.
ReadConsoleInputFn readConsoleInput() {
  // The static keeps the result of the first lookup, a null one included; readInput turns null
  // into an error.
  static ReadConsoleInputFn fn = reinterpret_cast<ReadConsoleInputFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ReadConsoleInputW")));
  return fn;
}

// A console device by name ("CONIN$", "CONOUT$").
HANDLE openConsole(const wchar_t* name) {
  // The output device needs read access as well, since asking for its mode and window takes
  // GENERIC_READ.
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// The standard handle when it is a console, else the console device; null
// when there is neither.
HANDLE consoleHandle(DWORD stdId, const wchar_t* device, bool* owned) {
  HANDLE h = GetStdHandle(stdId);
  DWORD mode = 0;
  *owned = false;
  // GetConsoleMode fails on a file or pipe, so a redirected standard handle is passed over and the
  // device is opened instead.
  if (h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) return h;
  h = openConsole(device);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (!GetConsoleMode(h, &mode)) {
    // This handle was opened here and owned is still false, so the caller would not close it.
    CloseHandle(h);
    return nullptr;
  }
  *owned = true;
  return h;
}

// The console call runs as the argument, so lastError() follows a failure with no other system
// call between them.
Status statusOf(BOOL ok) {
  if (!ok) return lastError();
  return {};
}

// Holds the console's input and output handles. Either may be null after construction, which ok()
// and hasInput() report. The own flags mark handles opened here; the destructor closes just those
// and leaves the process's standard handles open.
class WinConsole : public Console {
 public:
  WinConsole() {
    in_ = consoleHandle(STD_INPUT_HANDLE, L"CONIN$", &ownIn_);
    out_ = consoleHandle(STD_OUTPUT_HANDLE, L"CONOUT$", &ownOut_);
  }
  ~WinConsole() override {
    if (ownIn_) CloseHandle(in_);
    if (ownOut_) CloseHandle(out_);
  }

  Result<std::uint32_t> inputMode() override { return modeOf(in_); }
  Status setInputMode(std::uint32_t mode) override { return statusOf(SetConsoleMode(in_, mode)); }
  Result<std::uint32_t> outputMode() override { return modeOf(out_); }
  Status setOutputMode(std::uint32_t mode) override { return statusOf(SetConsoleMode(out_, mode)); }
  Result<std::uint32_t> outputCodePage() override {
    UINT cp = GetConsoleOutputCP();
    // Zero is how GetConsoleOutputCP reports failure; it is not a code page.
    if (cp == 0) return lastError();
    return static_cast<std::uint32_t>(cp);
  }
  Status setOutputCodePage(std::uint32_t cp) override { return statusOf(SetConsoleOutputCP(cp)); }
  Result<ConsoleWindow> window() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // srWindow holds inclusive cell positions: a window 80 columns wide that starts at 0 has Right
    // 79.
    if (!out_ || !GetConsoleScreenBufferInfo(out_, &info)) return lastError();
    return ConsoleWindow{info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                         info.srWindow.Bottom};
  }
  Result<size_t> write(std::string_view data) override {
    size_t done = 0;
    while (done < data.size()) {
      DWORD n = 0;
      // One WriteFile gets at most 1 MiB, so the length fits a DWORD: 2.5 MiB goes out as 1, 1 and
      // 0.5. The loop goes on from the count really written, so a short write loses nothing.
      DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
      if (!WriteFile(out_, data.data() + done, want, &n, nullptr)) return lastError();
      done += n;
    }
    return done;
  }
  Result<bool> waitForInput(std::chrono::milliseconds timeout) override {
    // The handle is signaled while any record is unread, so true does not promise a key press. A
    // timeout of -1 becomes INFINITE in the cast.
    DWORD rc = WaitForSingleObject(in_, static_cast<DWORD>(timeout.count()));
    if (rc == WAIT_FAILED) return lastError();
    return rc == WAIT_OBJECT_0;
  }
  Result<std::vector<ConsoleRecord>> readInput(size_t max) override {
    auto read = readConsoleInput();
    if (!read) return makeError("the console input cannot be read here");
    INPUT_RECORD records[16];
    DWORD n = 0;
    // At most 16 records come back, however large max is. The call blocks until there is at least
    // one, so a caller that must not block asks waitForInput first.
    if (!read(in_, records, static_cast<DWORD>(std::min<size_t>(max, 16)), &n)) return lastError();
    std::vector<ConsoleRecord> out;
    for (DWORD i = 0; i < n; ++i) out.push_back(recordOf(records[i]));
    return out;
  }

  bool ok() const { return in_ && out_; }
  bool hasInput() const { return in_ != nullptr; }

 private:
  static Result<std::uint32_t> modeOf(HANDLE h) {
    DWORD mode = 0;
    if (!h || !GetConsoleMode(h, &mode)) return makeError("not a console");
    return static_cast<std::uint32_t>(mode);
  }

  // Event is a union in which only the member named by EventType is valid, so nothing else is
  // read. Records of other types, such as a buffer resize, carry over just their type.
  static ConsoleRecord recordOf(const INPUT_RECORD& r) {
    ConsoleRecord out;
    out.type = r.EventType;
    if (r.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      out.key.down = k.bKeyDown != 0;
      out.key.repeat = k.wRepeatCount;
      out.key.virtualKey = k.wVirtualKeyCode;
      out.key.scanCode = k.wVirtualScanCode;
      // This is one UTF-16 unit: a character above U+FFFF needs two, a surrogate in each.
      out.key.ch = static_cast<char16_t>(k.uChar.UnicodeChar);
      out.key.state = k.dwControlKeyState;
    } else if (r.EventType == MOUSE_EVENT) {
      const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
      // Positions count from the origin of the screen buffer, not of the window; window() gives
      // the Left and Top to take off.
      out.mouse.x = m.dwMousePosition.X;
      out.mouse.y = m.dwMousePosition.Y;
      out.mouse.buttons = m.dwButtonState;
      out.mouse.state = m.dwControlKeyState;
      out.mouse.flags = m.dwEventFlags;
    }
    return out;
  }

  HANDLE in_ = nullptr, out_ = nullptr;
  bool ownIn_ = false, ownOut_ = false;
};

}  // namespace

Result<std::shared_ptr<Tty>> openTty(bool screenMode) {
  auto t = WinTty::open(std::make_shared<WinConsole>(), screenMode);
  if (!t) return t.error();
  return std::shared_ptr<Tty>(*t);
}

Result<KeysDevice> openKeysTty() {
  auto t = openTty(false);
  if (!t) return t.error();
  return KeysDevice{*t, ansiTerminfo()};
}

// The console takes the ANSI sequences once it is in VT mode; mouse input
// comes as input records, so no mouse or paste sequences are sent.
Result<std::shared_ptr<screen::Terminal>> openScreen() {
  ScreenSettings settings;
  // The presence of NO_COLOR decides, not its value: NO_COLOR=0 also turns colors off.
  settings.caps.colors = std::getenv("NO_COLOR") ? 0 : 16;
  settings.caps.altTap = true;
  Result<std::shared_ptr<Tty>> device = openTty(true);
  if (!device) return device.error();
  Result<std::shared_ptr<Screen>> s = Screen::create(*device, ansiTerminfo(), settings);
  if (!s) return s.error();
  return std::shared_ptr<screen::Terminal>(*s);
}

}  // namespace harbex::term

#endif  // _WIN32
