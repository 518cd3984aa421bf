// The ring of vertex buffers that every quad batch takes its chunks from. Made once at start-up;
// nothing is allocated per frame. A buffer handed to a batch stays held until that batch is
// reset, and the ring never hands a held buffer out again: when every buffer is held (more chunks
// in one frame than the ring has buffers) the ring grows by one buffer. The buffer handed out is
// the one asked for when it is free (a batch asks for the one its chunk had before, so a frame
// that draws what the previous drew finds those vertices in place), else the one given back
// last: a frame writes the memory the previous frame wrote, still in the processor's cache, and
// the buffers a frame never needs are never touched (the system maps their pages only when
// written).
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"

namespace title {

struct VertexRingEntry {
  D3DVertexBuffer* buffer;
  bool held;           // handed to a batch that has not been reset since
  uint32_t index;      // its place in the ring, which never changes
  uint32_t free_slot;  // its place among the free entries while not held
  // Serials of handouts, unique over the process (0: none): this entry's latest, and its latest
  // given back with vertices written in it. While the latter is some handout h, the buffer still
  // holds what h wrote, except for what the current handout (if any) has reserved.
  uint64_t holding;
  uint64_t last_written_holding;
};

// Creates the ring's buffers in ring order. False, with a log line naming the buffer, when one
// cannot be made: the caller treats that as a failed start-up.
bool vertex_ring_create();

// The entry given back last (the ring's first entries first after creation), marked held. Null,
// with a log line, when the ring would have to grow and the new buffer cannot be made.
VertexRingEntry* vertex_ring_next();

// The entry at `index` when the ring has one there and it is free, marked held; else as
// vertex_ring_next().
VertexRingEntry* vertex_ring_take(uint32_t index);

// Gives a held entry back to the rotation; `written` says whether any vertex was reserved in it.
void vertex_ring_release(VertexRingEntry* entry, bool written);

// Buffers in the ring (kVertexRingSize after creation, more once it has grown).
uint32_t vertex_ring_size();

// Frees every buffer and empties the ring, for tests and tools that make more than one device.
// The title never calls it.
void vertex_ring_destroy();

}  // namespace title
