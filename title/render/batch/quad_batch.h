// Quad batches: lists of chunks, each chunk one vertex-ring buffer written by the processor and
// drawn as a quad list, one draw per chunk. Sixteen global batches exist; drawing routines only
// reserve and write vertices in batches that are open, and the frame composition opens, closes
// and draws them.
//
// Refusals (a reservation while the batch is closed, more vertices than a chunk holds, a chunk
// past kQuadBatchMaxChunks, or a ring that cannot grow) return null and write nothing; each batch
// logs one line for them between resets, i.e. at most one per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/gpu/device.h"
#include "render/device/render_constants.h"
#include "render/batch/vertex_ring.h"

namespace title {

// The vertex of every line batch: position, across-the-line coordinate w, colour and alpha.
struct LineVertex {
  float x, y, z, w;
  float r, g, b, a;
};
static_assert(sizeof(LineVertex) == 32);

// Four floats in one register. The line primitives write a vertex as two 16-byte stores
// (position and w, colour and alpha) instead of eight 4-byte ones, which were most of a line's
// cost; each lane computes what the scalar form would, so the vertices are the same to the bit.
using LineLanes = float __attribute__((vector_size(16)));
static_assert(offsetof(LineVertex, x) == 0 && offsetof(LineVertex, r) == 16);

inline void line_vertex_put(LineVertex& v, const LineLanes& position, const LineLanes& colour) {
  std::memcpy(&v.x, &position, sizeof position);
  std::memcpy(&v.r, &colour, sizeof colour);
}

// The two end caps of a line, 8 vertices: each starts on its end's low and high edge points and
// reaches out by the cap vector (subtracted at the p0 end, added at the p1 end), with the inner
// colour on its end's edge and the outer colour on its far edge.
inline void line_caps_put(LineVertex* v, const LineLanes& low0, const LineLanes& high0,
                          const LineLanes& low1, const LineLanes& high1, const LineLanes& cap_sub,
                          const LineLanes& cap_add, const LineLanes& inner0,
                          const LineLanes& outer0, const LineLanes& inner1,
                          const LineLanes& outer1) {
  line_vertex_put(v[0], low0, inner0);
  line_vertex_put(v[1], high0, inner0);
  line_vertex_put(v[2], high0 - cap_sub, outer0);
  line_vertex_put(v[3], low0 - cap_sub, outer0);
  line_vertex_put(v[4], low1, inner1);
  line_vertex_put(v[5], high1, inner1);
  line_vertex_put(v[6], high1 + cap_add, outer1);
  line_vertex_put(v[7], low1 + cap_add, outer1);
}

// The vertex of the sprite and textured-quad batches (no alpha).
struct SpriteVertex {
  float x, y, u, v;
  float r, g, b;
};
static_assert(sizeof(SpriteVertex) == 28);

struct QuadBatchChunk {
  uint32_t vertex_count;  // stored when the chunk is closed (0 while open)
  uint32_t ring_index;    // the ring entry's index, kept past a reset: the chunk asks for it again
  D3DVertexBuffer* buffer;
  VertexRingEntry* ring_entry;  // the ring's record of `buffer`, given back at reset
};

struct QuadBatch {
  QuadBatchChunk chunks[kQuadBatchMaxChunks];
  uint32_t chunk_count;  // the current chunk is chunks[chunk_count - 1]
  uint8_t* chunk_data;   // the current chunk's first vertex while it is open, else null
  uint32_t used;         // vertices reserved in the current chunk
  const char* name;      // names the batch in log lines
  bool refusal_logged;   // a refusal was logged since the last reset
};

extern QuadBatch overlay_immediate_batch;
extern QuadBatch object_glow_core_batch;
extern QuadBatch object_glow_halo_batch;
extern QuadBatch text_line_core_batch;
extern QuadBatch text_line_halo_batch;
extern QuadBatch panel_fill_batch;
extern QuadBatch frontend_glow_core_batch;
extern QuadBatch frontend_glow_halo_batch;
extern QuadBatch glow_sprite_batch;
extern QuadBatch scene_glow_core_batch;
extern QuadBatch scene_glow_halo_batch;
extern QuadBatch debris_glow_core_batch;
extern QuadBatch debris_glow_halo_batch;
extern QuadBatch pickup_glow_core_batch;
extern QuadBatch pickup_glow_halo_batch;
extern QuadBatch textured_quad_batch;

// The sixteen, in the order above (the frame start resets them all).
inline constexpr uint32_t kGlobalQuadBatchCount = 16;
extern QuadBatch* const global_quad_batches[kGlobalQuadBatchCount];

// Empties the batch and gives its buffers back to the ring.
void quad_batch_reset(QuadBatch& batch);
// Opens a new chunk on the next ring buffer (closing a chunk left open first).
void quad_batch_begin(QuadBatch& batch);
// n consecutive vertices in the current chunk, a fresh chunk opened first when they would not
// fit (equal still fits). Its common case (open, and n fits) is inline: every line primitive
// reserves twice, thousands of times a frame.
LineVertex* quad_batch_reserve_slow(QuadBatch& batch, uint32_t n);
// That common case for vertices of `stride` bytes in chunks of `limit`: the next n, or null when
// the batch is closed or they do not fit.
inline uint8_t* quad_batch_take(QuadBatch& batch, uint32_t n, uint32_t limit, size_t stride) {
  if (batch.chunk_data == nullptr || batch.used > limit || n > limit - batch.used) return nullptr;
  uint8_t* out = batch.chunk_data + batch.used * stride;
  batch.used += n;
  return out;
}
inline LineVertex* quad_batch_reserve(QuadBatch& batch, uint32_t n) {
  uint8_t* out = quad_batch_take(batch, n, kLineChunkLimit, sizeof(LineVertex));
  return out != nullptr ? reinterpret_cast<LineVertex*>(out) : quad_batch_reserve_slow(batch, n);
}
// The same for sprite vertices (a sprite per pickup, bullet and light each frame).
SpriteVertex* quad_batch_reserve_28_slow(QuadBatch& batch, uint32_t n);
inline SpriteVertex* quad_batch_reserve_28(QuadBatch& batch, uint32_t n) {
  uint8_t* out = quad_batch_take(batch, n, kSpriteChunkLimit, sizeof(SpriteVertex));
  return out != nullptr ? reinterpret_cast<SpriteVertex*>(out)
                        : quad_batch_reserve_28_slow(batch, n);
}
// The same for an immediate batch: a full chunk is drawn at once, with whatever is bound,
// before the fresh chunk is opened.
LineVertex* quad_batch_reserve_flush(QuadBatch& batch, uint32_t n);
SpriteVertex* quad_batch_reserve_flush_28(QuadBatch& batch, uint32_t n);
// How many line vertices the current chunk still takes without a fresh chunk (0 while the batch
// is closed): reservations adding up to at most this many land back to back in it.
inline uint32_t quad_batch_line_room(const QuadBatch& batch) {
  return batch.chunk_data != nullptr ? kLineChunkLimit - batch.used : 0;
}
// Whether `lines` lines of 4 core and 8 halo vertices each land back to back in the open chunks
// of the pair, as they would reserved one by one (else a chunk opens, or is refused, between
// them: a list writer then goes line by line).
inline bool quad_batch_pair_has_room(const QuadBatch& core, const QuadBatch& halo,
                                     uint32_t lines) {
  return quad_batch_line_room(core) >= 4 * lines && quad_batch_line_room(halo) >= 8 * lines;
}
// Where some vertices of a batch landed: the batch, the handout of its chunk's ring buffer (0:
// nowhere), the first vertex and how many (vertices of the batch's one size).
struct QuadBatchPlace {
  const QuadBatch* batch;
  uint64_t holding;
  uint32_t first;
  uint32_t count;
};
// Where the batch's next vertices land in its open chunk (count 0); holding 0 while it is closed.
QuadBatchPlace quad_batch_next_place(const QuadBatch& batch);
// Whether the batch's latest reservation, of `n` vertices in its open chunk, landed on what a
// reservation at `place` wrote in an earlier handout: the same batch, buffer and first vertex, no
// more vertices, and nothing reserved in that buffer by a handout since, so those vertices are
// still there. `place` becomes the latest reservation's. (A writer outside the reservations would
// break this; none writes the ring's buffers.)
bool quad_batch_reserved_in_place(const QuadBatch& batch, uint32_t n, QuadBatchPlace& place);
// Reserves `n` line vertices and fills them from `kept`, unless the reservation finds them in
// place (above); `place` follows it. False, with `place` cleared, when the batch refuses them.
bool quad_batch_put_kept(QuadBatch& batch, const LineVertex* kept, uint32_t n,
                         QuadBatchPlace& place);
// Closes the current chunk without drawing it.
void quad_batch_end(QuadBatch& batch);
// Closes the current chunk and draws it when it holds vertices.
void quad_batch_draw_chunk_32(QuadBatch& batch);
void quad_batch_draw_chunk_28(QuadBatch& batch);
// Draws every closed chunk holding vertices, in order.
void quad_batch_draw_32(QuadBatch& batch);
void quad_batch_draw_28(QuadBatch& batch);

}  // namespace title
