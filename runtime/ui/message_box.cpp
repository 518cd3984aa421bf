#include "runtime/ui/message_box.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "runtime/base/process_signals.h"
#include "runtime/base/string_util.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/ui_log.h"

namespace zev {
namespace {

// SDL lays a box out as wide as its longest line; one long line runs off the screen.
constexpr size_t kBoxColumns = 72;

std::atomic<int> children_end_with_us{0};
std::atomic<pid_t> parent_pid{0};

// Runs in every child forked while a ForkedChildrenEndWithUs exists, before the child goes on;
// only async-signal-safe calls. The child drops the parent's stop handlers (they only note a
// request for a watcher thread the child does not have) and takes SIGTERM when the parent ends.
void EndTheChildWithItsParent() {
  if (children_end_with_us.load(std::memory_order_relaxed) == 0) return;
  process::ResetStopSignalsInChild();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have ended before the line above: nobody would signal the child then.
  if (getppid() != parent_pid.load(std::memory_order_relaxed)) _exit(1);
}

const char* BoxTitle(SimpleMessageBoxType type) {
  switch (type) {
    case SimpleMessageBoxType::kWarning:
      return "Warning";
    case SimpleMessageBoxType::kError:
      return "Error";
    default:
      return "Information";
  }
}

}  // namespace

ForkedChildrenEndWithUs::ForkedChildrenEndWithUs() {
  process::RunInForkedChildren(EndTheChildWithItsParent);
  parent_pid.store(getpid());
  children_end_with_us.fetch_add(1);
}

ForkedChildrenEndWithUs::~ForkedChildrenEndWithUs() { children_end_with_us.fetch_sub(1); }

bool IsHeadless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver) return false;
  const std::string name(driver);
  return name == "offscreen" || name == "dummy";
}

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  switch (type) {
    case SimpleMessageBoxType::kHelp:
      ZEV_LOG_INFO(ui::UiLogCategory(), "Message box: {}", text);
      break;
    case SimpleMessageBoxType::kWarning:
      ZEV_LOG_WARN(ui::UiLogCategory(), "Message box: {}", text);
      break;
    case SimpleMessageBoxType::kError:
      ZEV_LOG_ERROR(ui::UiLogCategory(), "Message box: {}", text);
      break;
  }
  ShowSimpleMessageBoxUnlogged(type, text);
}

void ShowSimpleMessageBoxUnlogged(SimpleMessageBoxType type, std::string_view text) {
  uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
  if (type == SimpleMessageBoxType::kWarning) flags = SDL_MESSAGEBOX_WARNING;
  if (type == SimpleMessageBoxType::kError) flags = SDL_MESSAGEBOX_ERROR;
  if (IsHeadless()) return;
  const std::string message = string::wrap_text(text, kBoxColumns);
  // On X11 SDL shows the box from a child process of its own and waits for it: a stop signal that
  // ends this process must end the box too.
  const ForkedChildrenEndWithUs box_ends_with_us;
  if (SDL_ShowSimpleMessageBox(flags, BoxTitle(type), message.c_str(), nullptr) != 0) {
    ZEV_LOG_WARN(ui::UiLogCategory(), "Could not show the message box: {}", SDL_GetError());
  }
}

}  // namespace zev
