#include "runtime/kernel/system_ui.h"

#include <cstdlib>
#include <string>

#include "runtime/core/kernel_state.h"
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
  }
  // What mends it, as every start-up fault of the game data says.
  text += ". scripts/run.sh builds the game and its data and starts the game with them.";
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
  if (system::KernelState* state = system::kernel_state()) state->TerminateTitle(0);
  FlushLogging();
  std::_Exit(kLaunchExitStatus);
}

}  // namespace zev::kernel
