#include "runtime/kernel/music_player.h"

namespace zev::kernel {

namespace {
constexpr uint32_t kErrorInvalidParameter = 87;
}  // namespace

uint32_t XMPTitleHasPlaybackControl(int32_t* title_has_control) {
  if (title_has_control == nullptr) return kErrorInvalidParameter;
  *title_has_control = 1;
  return 0;
}

}  // namespace zev::kernel
