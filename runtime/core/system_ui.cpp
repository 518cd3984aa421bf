#include "runtime/kernel/system_ui.h"

#include <cstdlib>
#include <string>

#include "runtime/base/filesystem.h"
#include "runtime/base/quoted_text.h"
#include "runtime/core/kernel_state.h"
#include "runtime/kernel/files.h"
#include "runtime/kernel/kernel_object.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/message_box.h"

namespace zev::kernel {

// The status a launch of another image leaves the process with: the title did not finish.
constexpr int kLaunchExitStatus = 1;

void XShowDirtyDiscErrorUI(uint32_t user_index, const char* file_name) {
  std::string text = "The game data cannot be read.";
  if (file_name != nullptr && file_name[0] != '\0') {
    text += " File: ";
    text += file_name;
    // Where the player finds it: a game: path lies in the game's data folder.
    std::string rel = file_name;
    if (rel.rfind("game:\\", 0) == 0) {
      rel.erase(0, 6);
      for (char& c : rel) {
        if (c == '\\') c = '/';
      }
      text += " (" + text::Quote(path_to_utf8(GameDataRoot() / rel)) + ")";
    }
    text += ".";
  }
  // What mends it, as every start-up fault of the game data says.
  text += " scripts/run.sh builds the game and its data and starts the game with them.";
  ZEV_LOG_DEBUG(KernelLogCategory(), "XShowDirtyDiscErrorUI for user {}", user_index);
  // Logs the text always; shows (and waits for) the box only when a display exists.
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, text);
  XLaunchNewImage(nullptr, 0);
}

void XLaunchNewImage(const char* image_path, uint32_t flags) {
  ZEV_LOG_INFO(KernelLogCategory(), "XLaunchNewImage({}, 0x{:X}): the title ends with status {}",
               image_path != nullptr ? image_path : "dashboard", flags, kLaunchExitStatus);
  // The title's main thread may be the caller's peer spinning on a black screen: it never ends,
  // so waiting for it would only delay the stop.
  if (core::KernelState* state = core::kernel_state()) state->TerminateTitle(0);
  FlushLogging();
  std::_Exit(kLaunchExitStatus);
}

}  // namespace zev::kernel
