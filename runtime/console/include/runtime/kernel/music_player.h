// The console's music player, as far as the title asks it.
#pragma once

#include <cstdint>

namespace zev::kernel {

// Whether the title controls background-music playback: always yes here (there is no system
// music player), so *title_has_control = 1. Gives 0 (success), 87 for a null pointer, or 1627
// with 0 written when music_player_query_fails is set. Keeps no state, so any thread may ask at
// any time.
uint32_t XMPTitleHasPlaybackControl(int32_t* title_has_control);

}  // namespace zev::kernel
