#include "render/device/disc_error.h"

#include <cmath>
#include <cstring>

#include "runtime/gpu/device.h"
#include "runtime/kernel/system_ui.h"
#include "runtime/kernel/threads.h"
#include "runtime/kernel/log.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"

namespace title {

namespace {

// Every clear of the disc-error screen: colour, depth and both stencils, to black.
constexpr uint32_t kClearAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL |
                               D3DCLEAR_HISTENCIL;
constexpr uint32_t kBlack = 0;
// Frame period used when the present does not pace (pacing off, or no device yet).
constexpr uint32_t kFallbackFrameMs = 16;

// The file named by the message; written once before the message thread starts.
char g_disc_error_file[260] = {};

uint32_t frame_period_ms() {
  if (!(frame_time > 0.0f) || !std::isfinite(frame_time)) return kFallbackFrameMs;
  const double ms = static_cast<double>(frame_time) * 1000.0;
  return ms >= 1.0 && ms <= 1000.0 ? static_cast<uint32_t>(ms) : kFallbackFrameMs;
}

}  // namespace

void fatal_disc_error(const char* file_name) {
  // The system's message, which names the file, is the error a player sees (once, on standard
  // error too); these lines only mark where the title gave up.
  if (file_name != nullptr) {
    std::strncpy(g_disc_error_file, file_name, sizeof(g_disc_error_file) - 1);
    TITLE_LOG_INFO(render_log_category(), "disc error: '%s' cannot be read", file_name);
  } else {
    TITLE_LOG_INFO(render_log_category(), "disc error: the game data cannot be read");
  }
  const zev::kernel::Handle thread =
      zev::kernel::CreateThread(nullptr, 0, dirty_disc_message_thread, nullptr, 0, nullptr);
  zev::kernel::SetThreadName(thread, "disc error message");
  zev::kernel::CloseHandle(thread);
  if (thread == 0) {
    // Without the message thread nothing would ever end the title: leave at once.
    TITLE_LOG_ERROR(render_log_category(), "disc error: the message thread cannot start");
    dirty_disc_message_thread(nullptr);
  }
  // Black frames until the system ends the title. The present paces them; when it does not
  // (pacing off, or no device) the loop sleeps a frame instead of spinning.
  for (;;) {
    if (graphics_device != nullptr) {
      D3DDevice_Clear(graphics_device, 0, nullptr, kClearAll, kBlack, kLevelLow, 0);
      D3DDevice_Present(graphics_device);
    }
    if (graphics_device == nullptr || !D3DDevice_PresentIsPaced()) {
      zev::kernel::Sleep(frame_period_ms());
    }
  }
}

void fatal_disc_error() { fatal_disc_error(nullptr); }

uint32_t dirty_disc_message_thread(void* parameter) {
  (void)parameter;
  zev::kernel::XShowDirtyDiscErrorUI(0, g_disc_error_file[0] != '\0' ? g_disc_error_file : nullptr);
}

}  // namespace title
