#include "render/batch/vertex_ring.h"

#include <memory>
#include <vector>

#include "runtime/kernel/log.h"
#include "render/device/physical_resources.h"
#include "render/device/render_constants.h"
#include "render/device/render_log.h"

namespace title {

namespace {

// Entries are separate objects so that a batch's reference to one survives the ring's growth.
std::vector<std::unique_ptr<VertexRingEntry>> vertex_ring;
// The entries not held, the one to hand out next last. Its capacity follows the ring's, so
// giving an entry back never allocates.
std::vector<VertexRingEntry*> vertex_ring_free;
// The latest handout's serial: never reset, so a serial names one handout even across rings.
uint64_t handouts = 0;

std::unique_ptr<VertexRingEntry> make_entry() {
  D3DVertexBuffer* buffer = vertex_buffer_create_physical(kVertexRingBufferBytes);
  if (buffer == nullptr) return nullptr;
  const auto index = static_cast<uint32_t>(vertex_ring.size());
  return std::make_unique<VertexRingEntry>(VertexRingEntry{buffer, false, index, 0, 0, 0});
}

void push_free(VertexRingEntry* entry) {
  entry->free_slot = static_cast<uint32_t>(vertex_ring_free.size());
  vertex_ring_free.push_back(entry);
}

// Marks a free entry held, taking it out of the free list (the last free entry fills its slot).
VertexRingEntry* hand_out(VertexRingEntry* entry) {
  VertexRingEntry* last = vertex_ring_free.back();
  vertex_ring_free[entry->free_slot] = last;
  last->free_slot = entry->free_slot;
  vertex_ring_free.pop_back();
  entry->held = true;
  entry->holding = ++handouts;
  return entry;
}

}  // namespace

bool vertex_ring_create() {
  vertex_ring.reserve(kVertexRingSize);
  for (uint32_t i = 0; i < kVertexRingSize; ++i) {
    auto entry = make_entry();
    if (entry == nullptr) {
      TITLE_LOG_ERROR(render_log_category(),
                      "vertex ring: cannot create buffer %u of %u (%u bytes)", i, kVertexRingSize,
                      kVertexRingBufferBytes);
      return false;
    }
    vertex_ring.push_back(std::move(entry));
  }
  vertex_ring_free.reserve(kVertexRingSize);
  for (uint32_t i = kVertexRingSize; i > 0; --i) push_free(vertex_ring[i - 1].get());
  return true;
}

VertexRingEntry* vertex_ring_next() {
  if (vertex_ring_free.empty()) {
    // Every buffer may still be read by an undrawn chunk: add one rather than refill one.
    auto entry = make_entry();
    if (entry == nullptr) {
      TITLE_LOG_ERROR(render_log_category(),
                      "vertex ring: cannot grow past %zu buffers (%u bytes each)",
                      vertex_ring.size(), kVertexRingBufferBytes);
      return nullptr;
    }
    vertex_ring.push_back(std::move(entry));
    vertex_ring_free.reserve(vertex_ring.capacity());
    push_free(vertex_ring.back().get());
  }
  return hand_out(vertex_ring_free.back());
}

VertexRingEntry* vertex_ring_take(uint32_t index) {
  if (index < vertex_ring.size() && !vertex_ring[index]->held) {
    return hand_out(vertex_ring[index].get());
  }
  return vertex_ring_next();
}

void vertex_ring_release(VertexRingEntry* entry, bool written) {
  if (entry == nullptr || !entry->held) return;
  entry->held = false;
  if (written) entry->last_written_holding = entry->holding;
  push_free(entry);
}

uint32_t vertex_ring_size() { return static_cast<uint32_t>(vertex_ring.size()); }

void vertex_ring_destroy() {
  for (auto& entry : vertex_ring) {
    void* memory = entry->buffer->data;
    D3DResource_Release(entry->buffer);
    XPhysicalFree(memory);
  }
  vertex_ring.clear();
  vertex_ring_free.clear();
}

}  // namespace title
