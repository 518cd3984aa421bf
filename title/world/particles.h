// The particles and the line debris as the frame draws them: the vertex buffers the six shares of
// the particle lists fill per frame slot (drawn in share order), how many particles each wrote,
// and the debris draw.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"
#include "runtime/gpu/device.h"
#include "world/frame_slots.h"

namespace title {

inline constexpr uint32_t kParticleWorkers = 6;
inline constexpr uint32_t kParticleSpriteStride = 28;
inline constexpr uint32_t kParticleLineStride = 32;

// Per share and frame slot (entry slot x 6 + share): particle sprites and particle line quads;
// the slot drawn this frame; how many particles each share wrote into it.
extern D3DVertexBuffer* particle_sprite_buffers[kFrameSlots * kParticleWorkers];
extern D3DVertexBuffer* particle_line_buffers[kFrameSlots * kParticleWorkers];
extern uint32_t particle_frame_index;
extern int32_t particle_counts[kParticleWorkers];

// Every live debris fragment: a glow line into the debris pair and a sprite into the glow
// sprite batch.
void debris_draw();

// Every particle_alloc call counts here, made or dropped (tests and measurements).
extern uint64_t particle_alloc_request_count;

}  // namespace title
