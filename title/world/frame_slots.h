// The world's per-frame vertex buffers (grid meshes, particle vertices) are kept once per frame
// slot: the workers fill one slot while the frame draws the one last completed.
#pragma once

#include <cstdint>

namespace title {

inline constexpr uint32_t kFrameSlots = 3;

}  // namespace title
