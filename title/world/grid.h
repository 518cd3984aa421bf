// The spring grid and the arena walls as the frame draws them: the grid mesh the grid update
// writes per frame slot, the shared quad-list indices, and the two draws of the scene pass.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "world/frame_slots.h"

namespace title {

inline constexpr uint32_t kGridMeshIndexCount = 46464;  // 88 x 132 quads
inline constexpr uint32_t kGridMeshStride = 28;

// The grid mesh of each frame slot (one vertex per grid point) and the slot the last completed
// grid update wrote; the shared quad-list indices. Null buffers are not drawn.
extern D3DVertexBuffer* grid_mesh_buffers[kFrameSlots];
extern uint32_t grid_frame_index;
extern D3DIndexBuffer* grid_index_buffer;

// Grid lines of the current slot, lit by `texture`; fades in while `in_game` is set.
void grid_draw(uint8_t in_game, D3DTexture* texture);
// The arena walls, lit by `texture`.
void arena_walls_draw(D3DTexture* texture);

}  // namespace title
