#include "runtime/kernel/music_player.h"

#include <mutex>

#include "runtime/cvar/cvar.h"
#include "runtime/cvar/runtime_flags.h"
#include "runtime/kernel/kernel_types.h"
#include "runtime/kernel/sync.h"

ZEV_DEFINE_bool(music_player_query_fails, false,
                "Fault injection: every music-player control query fails.", "Testing");

namespace zev::kernel {

uint32_t XMPTitleHasPlaybackControl(int32_t* title_has_control) {
  if (title_has_control == nullptr) return kErrorInvalidParameter;
  if (cvars::music_player_query_fails) {
    // A failed query leaves a reply the caller must not trust.
    *title_has_control = 0;
    return kErrorFunctionFailed;
  }
  *title_has_control = 1;
  return 0;
}

std::atomic<uint32_t>* XMPControlChanges() {
  static std::atomic<uint32_t> changes{0};
  // The answer follows the fault flag, so setting it while the program runs is a change.
  static const uint64_t flag_watch = cvar::RegisterChangeCallback(
      "music_player_query_fails", [](std::string_view, std::string_view) { XMPNotifyControlChange(); });
  (void)flag_watch;
  return &changes;
}

void XMPNotifyControlChange() {
  std::atomic<uint32_t>* changes = XMPControlChanges();
  changes->fetch_add(1, std::memory_order_acq_rel);
  WakeByAddressAll(changes);
}

namespace {

std::mutex g_route_lock;  // the route may be set on one thread while another steps the player
MusicPacketCallback g_callback = nullptr;
void* g_context = nullptr;
const uint8_t kSilentPacket[kMusicPacketBytes] = {};

}  // namespace

void XMPSetMusicCallback(MusicPacketCallback callback, void* context) {
  std::lock_guard hold(g_route_lock);
  g_callback = callback;
  g_context = callback ? context : nullptr;
}

uint32_t XMPStepMusic() {
  std::lock_guard hold(g_route_lock);
  if (!g_callback) return 0;
  g_callback(g_context, kSilentPacket);
  return 1;
}

}  // namespace zev::kernel
