/*
 * Hands out vertex space in ring buffers and draws it as quad lists. Beginning a batch takes and
 * locks a ring buffer, reservations advance `used` through it, and ending it stores the count and
 * unlocks the buffer. A reservation that does not fit closes the chunk and opens another, drawing
 * the full one first on the flush path. A non-null `chunk_data` is what marks a batch as open.
 * Draws read the counts stored at closing, so a batch is ended before it is drawn and reset only
 * afterwards.
 */
#include "render/batch/quad_batch.h"

#include <cstring>

#include "runtime/kernel/log.h"
#include "render/frame/frame_globals.h"
#include "render/device/render_log.h"

namespace title {

namespace {
// Value initialisation leaves a batch closed, with no chunks and null data, so a reservation made
// before the first begin is refused.
constexpr QuadBatch named_batch(const char* name) {
  QuadBatch batch{};
  batch.name = name;
  return batch;
}
}  // namespace

QuadBatch overlay_immediate_batch = named_batch("overlay_immediate_batch");
QuadBatch object_glow_core_batch = named_batch("object_glow_core_batch");
QuadBatch object_glow_halo_batch = named_batch("object_glow_halo_batch");
QuadBatch text_line_core_batch = named_batch("text_line_core_batch");
QuadBatch text_line_halo_batch = named_batch("text_line_halo_batch");
QuadBatch panel_fill_batch = named_batch("panel_fill_batch");
QuadBatch frontend_glow_core_batch = named_batch("frontend_glow_core_batch");
QuadBatch frontend_glow_halo_batch = named_batch("frontend_glow_halo_batch");
QuadBatch glow_sprite_batch = named_batch("glow_sprite_batch");
QuadBatch scene_glow_core_batch = named_batch("scene_glow_core_batch");
QuadBatch scene_glow_halo_batch = named_batch("scene_glow_halo_batch");
QuadBatch debris_glow_core_batch = named_batch("debris_glow_core_batch");
QuadBatch debris_glow_halo_batch = named_batch("debris_glow_halo_batch");
QuadBatch pickup_glow_core_batch = named_batch("pickup_glow_core_batch");
QuadBatch pickup_glow_halo_batch = named_batch("pickup_glow_halo_batch");
QuadBatch textured_quad_batch = named_batch("textured_quad_batch");

QuadBatch* const global_quad_batches[kGlobalQuadBatchCount] = {
    &overlay_immediate_batch,  &object_glow_core_batch,   &object_glow_halo_batch,
    &text_line_core_batch,     &text_line_halo_batch,     &panel_fill_batch,
    &frontend_glow_core_batch, &frontend_glow_halo_batch, &glow_sprite_batch,
    &scene_glow_core_batch,    &scene_glow_halo_batch,    &debris_glow_core_batch,
    &debris_glow_halo_batch,   &pickup_glow_core_batch,   &pickup_glow_halo_batch,
    &textured_quad_batch,
};

namespace {

constexpr uint32_t kLineStride = sizeof(LineVertex);
constexpr uint32_t kSpriteStride = sizeof(SpriteVertex);

void refuse(QuadBatch& batch, const char* what, uint32_t n) {
  // The flag stays set until quad_batch_reset, so a full batch does not log once per quad.
  if (batch.refusal_logged) return;
  batch.refusal_logged = true;
  TITLE_LOG_WARN(render_log_category(),
                 "quad batch %s: %s (reserving %u vertices); its further quads this frame are "
                 "dropped",
                 batch.name != nullptr ? batch.name : "(unnamed)", what, n);
}

bool batch_is_open(const QuadBatch& batch) { return batch.chunk_data != nullptr; }

// Takes the next ring buffer, locks it and makes it the current chunk. False, with the batch
// left closed, when no chunk can be opened.
bool open_chunk(QuadBatch& batch, uint32_t n) {
  if (batch.chunk_count >= kQuadBatchMaxChunks) {
    refuse(batch, "more chunks than a batch holds", n);
    return false;
  }
  VertexRingEntry* entry = vertex_ring_take(batch.chunks[batch.chunk_count].ring_index);
  if (entry == nullptr) {
    refuse(batch, "no vertex buffer left", n);
    return false;
  }
  void* data = D3DVertexBuffer_Lock(entry->buffer, 0, 0, 0);
  if (data == nullptr) {
    // Nothing was written, hence false. The entry is not yet in `chunks`, so it has to go back
    // here; a reset would not find it.
    vertex_ring_release(entry, false);
    refuse(batch, "its vertex buffer cannot be locked", n);
    return false;
  }
  // The count rises only once the buffer is both taken and locked, so each counted chunk has a
  // ring entry to release.
  const uint32_t e = batch.chunk_count;
  batch.chunk_count = e + 1;
  batch.chunks[e] = {0, entry->index, entry->buffer, entry};
  batch.chunk_data = static_cast<uint8_t*>(data);
  batch.used = 0;
  return true;
}

void draw_chunk(const QuadBatchChunk& chunk, uint32_t stride) {
  if (chunk.vertex_count == 0) return;
  D3DDevice_SetStreamSource(graphics_device, 0, chunk.buffer, 0, stride, 1);
  D3DDevice_DrawVertices(graphics_device, D3DPT_QUADLIST, 0, chunk.vertex_count);
}

void draw_current_chunk(QuadBatch& batch, uint32_t stride) {
  // Closing comes first because it stores the vertex count that draw_chunk reads and unlocks the
  // buffer before the device uses it.
  quad_batch_end(batch);
  if (batch.chunk_count > 0) draw_chunk(batch.chunks[batch.chunk_count - 1], stride);
}

// Both reserves: `flush` draws a full chunk before the fresh one is opened.
void* reserve(QuadBatch& batch, uint32_t n, uint32_t limit, uint32_t stride, bool flush) {
  if (!batch_is_open(batch)) {
    refuse(batch, "reservation while the batch is closed", n);
    return nullptr;
  }
  // Such a request would not fit an empty chunk either, so it is turned away before the current
  // chunk is closed for it.
  if (n > limit) {
    refuse(batch, "more vertices than a chunk holds", n);
    return nullptr;
  }
  // With a limit of 100 and 96 used, 4 more vertices make 100 and still fit; 8 more make 104 and
  // need a fresh chunk.
  if (batch.used + n > limit) {
    // Refuse before closing: the current chunk stays open and keeps what it holds.
    if (batch.chunk_count >= kQuadBatchMaxChunks) {
      refuse(batch, "more chunks than a batch holds", n);
      return nullptr;
    }
    if (flush) {
      // The drawn chunk stays in the list with its count, so drawing the whole batch later would
      // draw it again.
      draw_current_chunk(batch, stride);
    } else {
      quad_batch_end(batch);
    }
    // On failure the old chunk is already closed with its quads kept, and the batch stays closed:
    // later reservations are refused until the next begin.
    if (!open_chunk(batch, n)) return nullptr;
  }
  uint8_t* out = batch.chunk_data + static_cast<size_t>(batch.used) * stride;
  batch.used += n;
  return out;
}

}  // namespace

void quad_batch_reset(QuadBatch& batch) {
  for (uint32_t i = 0; i < batch.chunk_count; ++i) {
    // An open chunk still has a stored count of 0, so whether it was written is judged from
    // `used`. With 12 vertices reserved in an open last chunk, `written` is 12 and not 0.
    const bool open = i + 1 == batch.chunk_count && batch_is_open(batch);
    const uint32_t written = open ? batch.used : batch.chunks[i].vertex_count;
    vertex_ring_release(batch.chunks[i].ring_entry, written != 0);
  }
  batch.chunk_count = 0;
  batch.chunk_data = nullptr;
  batch.used = 0;
  batch.refusal_logged = false;
}

void quad_batch_begin(QuadBatch& batch) {
  // A chunk left open would otherwise keep a count of 0 and its quads would never be drawn.
  quad_batch_end(batch);
  // The 0 only fills in the vertex count of a refusal's log line.
  open_chunk(batch, 0);
}

QuadBatchPlace quad_batch_next_place(const QuadBatch& batch) {
  if (!batch_is_open(batch)) return {&batch, 0, 0, 0};
  return {&batch, batch.chunks[batch.chunk_count - 1].ring_entry->holding, batch.used, 0};
}

bool quad_batch_reserved_in_place(const QuadBatch& batch, uint32_t n, QuadBatchPlace& place) {
  // Copied first because `place` is overwritten before the comparison, and it is updated even when
  // the answer is false so that the next call can match.
  const QuadBatchPlace then = place;
  if (!batch_is_open(batch) || n > batch.used) {
    place = {};
    return false;
  }
  const VertexRingEntry& entry = *batch.chunks[batch.chunk_count - 1].ring_entry;
  // The latest reservation ends at `used`, so call this straight after reserving the same `n`.
  // With 40 used after reserving 8, the first vertex is 32; an earlier place starting at 32 with 8
  // or more vertices can match, one starting at 24 cannot.
  place = {&batch, entry.holding, batch.used - n, n};
  // Serials are unique, so `then.holding` names one handout of one buffer; it being this
  // buffer's latest written one means no handout since wrote in it, and this one only below
  // the reservation.
  return then.batch == &batch && then.holding != 0 && then.first == place.first &&
         n <= then.count && entry.last_written_holding == then.holding;
}

bool quad_batch_put_kept(QuadBatch& batch, const LineVertex* kept, uint32_t n,
                         QuadBatchPlace& place) {
  LineVertex* out = quad_batch_reserve(batch, n);
  if (out == nullptr) {
    place = {};
    return false;
  }
  // Only places are compared, not contents. A caller that changes `kept` has to clear `place`
  // first, or the earlier vertices remain in the buffer.
  if (!quad_batch_reserved_in_place(batch, n, place)) {
    std::memcpy(out, kept, n * sizeof(LineVertex));
  }
  return true;
}

// Runs the checks again from the start, since a null from the inline path does not tell a closed
// batch from a full chunk.
LineVertex* quad_batch_reserve_slow(QuadBatch& batch, uint32_t n) {
  return static_cast<LineVertex*>(reserve(batch, n, kLineChunkLimit, kLineStride, false));
}

SpriteVertex* quad_batch_reserve_28_slow(QuadBatch& batch, uint32_t n) {
  return static_cast<SpriteVertex*>(reserve(batch, n, kSpriteChunkLimit, kSpriteStride, false));
}

LineVertex* quad_batch_reserve_flush(QuadBatch& batch, uint32_t n) {
  return static_cast<LineVertex*>(reserve(batch, n, kLineChunkLimit, kLineStride, true));
}

SpriteVertex* quad_batch_reserve_flush_28(QuadBatch& batch, uint32_t n) {
  return static_cast<SpriteVertex*>(reserve(batch, n, kSpriteChunkLimit, kSpriteStride, true));
}

// Does nothing on a closed batch, so callers may end one twice. `used` keeps its value; clearing
// `chunk_data` is what closes the batch.
void quad_batch_end(QuadBatch& batch) {
  if (!batch_is_open(batch)) return;
  QuadBatchChunk& chunk = batch.chunks[batch.chunk_count - 1];
  chunk.vertex_count = batch.used;
  D3DVertexBuffer_Unlock(chunk.buffer);
  batch.chunk_data = nullptr;
}

void quad_batch_draw_chunk_32(QuadBatch& batch) { draw_current_chunk(batch, kLineStride); }

void quad_batch_draw_chunk_28(QuadBatch& batch) { draw_current_chunk(batch, kSpriteStride); }

// A chunk still open has a count of 0 and is passed over.
void quad_batch_draw_32(QuadBatch& batch) {
  for (uint32_t i = 0; i < batch.chunk_count; ++i) draw_chunk(batch.chunks[i], kLineStride);
}

void quad_batch_draw_28(QuadBatch& batch) {
  for (uint32_t i = 0; i < batch.chunk_count; ++i) draw_chunk(batch.chunks[i], kSpriteStride);
}

}  // namespace title
