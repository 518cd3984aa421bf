// A simple message box for the user. In headless runs (SDL's offscreen or dummy video driver) or
// when no display can show it, the text is only logged, so a run never blocks on a dialog. The
// box's text is broken into lines that fit a screen; the box ends with the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace zev {

enum class SimpleMessageBoxType : uint32_t {
  kHelp = 0,
  kWarning = 1,
  kError = 2,
};

// Shows the text and waits until the user dismisses it (or only logs it, see above). The text
// is always logged in the "ui" category at the level the type implies.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text);
inline void ShowSimpleMessageBox(uint32_t type, std::string_view text) {
  ShowSimpleMessageBox(static_cast<SimpleMessageBoxType>(type), text);
}

// For a text the caller has logged already: shows the box when a display can, without logging
// the text a second time.
void ShowSimpleMessageBoxUnlogged(SimpleMessageBoxType type, std::string_view text);
inline void ShowSimpleMessageBoxUnlogged(uint32_t type, std::string_view text) {
  ShowSimpleMessageBoxUnlogged(static_cast<SimpleMessageBoxType>(type), text);
}

// Whether the run has no display to show dialogs on (offscreen or dummy video driver).
bool IsHeadless();

// While one exists, a child process forked by any thread of this one ends when this process ends
// (it is sent SIGTERM), and SIGTERM and SIGINT sent to it take their default action, whatever
// handlers this process has. The message box holds one: the box SDL shows from a child process
// of its own then closes with the program on a stop signal, rather than staying on the screen.
class ForkedChildrenEndWithUs {
 public:
  ForkedChildrenEndWithUs();
  ~ForkedChildrenEndWithUs();
  ForkedChildrenEndWithUs(const ForkedChildrenEndWithUs&) = delete;
  ForkedChildrenEndWithUs& operator=(const ForkedChildrenEndWithUs&) = delete;
};

}  // namespace zev
