/*
 * Opens the screen on POSIX systems: TERM and NO_COLOR choose the settings, and the device is
 * opened only once they are accepted.
 */
#ifndef _WIN32

#include <cstdlib>

#include "Harbex/term/fullscreen.h"
#include "Harbex/term/osc52.h"

namespace harbex::term {

Result<std::shared_ptr<screen::Terminal>> openScreen() {
  // NO_COLOR counts by its presence, so an empty value turns colours off as well.
  Result<ScreenSettings> settings = screenSettingsFor(std::getenv("TERM"), std::getenv("NO_COLOR") != nullptr);
  if (!settings) return settings.error();
  settings->caps.clipboard =
      acceptsOsc52(std::getenv("TERM"), std::getenv("TERM_PROGRAM"), std::getenv("QORSH_OSC52"));
  Result<std::shared_ptr<Tty>> device = openTty(true);
  if (!device) return device.error();
  Result<std::shared_ptr<Screen>> s = Screen::create(*device, ansiTerminfo(), *settings);
  if (!s) return s.error();
  return std::shared_ptr<screen::Terminal>(*s);
}

}  // namespace harbex::term

#endif  // _WIN32
