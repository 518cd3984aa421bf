#include "runtime/kernel/music_player.h"

#include "runtime/kernel/kernel_types.h"

#include "runtime/cvar/runtime_flags.h"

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

}  // namespace zev::kernel
