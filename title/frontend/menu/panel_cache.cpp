#include "frontend/menu/panel_cache.h"

#include <cstring>

#include "render/batch/quad_batch.h"

namespace title {

namespace {

// More than the panels of the busiest page: the list pages draw a panel a row.
constexpr int32_t kEntries = 48;
// Vertices kept at once over all entries (a page of rows keeps about twelve thousand).
constexpr uint32_t kStoreVertices = 32768;
constexpr int32_t kBatches = 3;

QuadBatch* batch(int32_t b) {
  QuadBatch* const batches[kBatches] = {&text_line_core_batch, &text_line_halo_batch,
                                        &panel_fill_batch};
  return batches[b];
}

struct Entry {
  PanelCacheKey key;
  uint64_t last_use;  // 0: the entry is empty
  bool kept;          // its vertices are in the store (from `first`, batch by batch)
  uint32_t store_epoch;
  uint32_t first;
  uint32_t counts[kBatches];
  // Where each batch's vertices last landed, in one chunk or split over two after `split` of
  // them. A replay landing there again, in a buffer nobody wrote since, finds them in place: a
  // menu at rest copies nothing.
  QuadBatchPlace placed[kBatches][2];
  uint32_t split[kBatches];
};

Entry entries[kEntries];
LineVertex store[kStoreVertices];
uint32_t store_used = 0;
uint32_t store_epoch = 0;  // advanced whenever the store is emptied
uint64_t use_clock = 0;

// Where a batch stood before a draw.
struct Mark {
  const uint8_t* chunk_data;
  uint32_t chunk_count;
  uint32_t used;
  QuadBatchPlace next;
};

// The vertices of each reservation a panel makes in the batch: a chunk's room is always a
// whole number of them (every writer of these batches reserves whole lines, caps and quads).
uint32_t reservation(int32_t b) { return b == 1 ? 8 : 4; }

bool is_kept(const Entry& e) { return e.kept && e.store_epoch == store_epoch; }

// Copies the kept vertices in where the draw's own reservations would have put them: into each
// batch's open chunk, and when one batch lacks the room, its first part there (its room is
// filled exactly, being whole reservations) and the rest in the one fresh chunk the draw would
// have opened. Two batches opening chunks would have to open them in the draw's order: drawn.
bool replay(Entry& e) {
  int32_t overflowing = 0;
  for (int32_t b = 0; b < kBatches; ++b) {
    if (e.counts[b] == 0) continue;
    const uint32_t room = quad_batch_line_room(*batch(b));
    if (batch(b)->chunk_data == nullptr) return false;
    if (e.counts[b] <= room) continue;
    if (room % reservation(b) != 0 || e.counts[b] - room > kLineChunkLimit) return false;
    ++overflowing;
  }
  if (overflowing > 1) return false;
  const LineVertex* from = &store[e.first];
  for (int32_t b = 0; b < kBatches; ++b) {
    QuadBatch& q = *batch(b);
    uint32_t left = e.counts[b];
    for (int32_t part = 0; left > 0; ++part) {
      const uint32_t room = quad_batch_line_room(q);
      const uint32_t n = left <= room || room == 0 ? left : room;
      // The second part holds the vertices after the first: in place only after the same split.
      if (part == 0 && n != e.split[b]) e.placed[b][1] = {};
      if (part == 0) e.split[b] = n;
      quad_batch_put_kept(q, from, n, e.placed[b][part]);
      from += n;
      left -= n;
    }
  }
  return true;
}

// Keeps what the draw wrote after `before` in each batch: one run in the chunk open before, or
// two when the draw closed it and opened one more. A closed batch keeps nothing.
void keep(Entry& e, const Mark* before) {
  e.kept = false;
  struct Run {
    const LineVertex* first;
    uint32_t count;
  };
  Run runs[kBatches][2] = {};
  uint32_t total = 0;
  for (int32_t b = 0; b < kBatches; ++b) {
    const QuadBatch& q = *batch(b);
    const Mark& m = before[b];
    // A batch at its last chunk may have refused some of the panel: not kept, so a later frame
    // with room draws it whole.
    if (q.chunk_data == nullptr || m.chunk_data == nullptr) return;
    if (q.chunk_count >= kQuadBatchMaxChunks) return;
    const auto* old_chunk = reinterpret_cast<const LineVertex*>(m.chunk_data);
    if (q.chunk_data == m.chunk_data) {
      runs[b][0] = {old_chunk + m.used, q.used - m.used};
    } else if (q.chunk_count == m.chunk_count + 1) {
      runs[b][0] = {old_chunk + m.used, q.chunks[m.chunk_count - 1].vertex_count - m.used};
      runs[b][1] = {reinterpret_cast<const LineVertex*>(q.chunk_data), q.used};
    } else {
      return;
    }
    e.counts[b] = runs[b][0].count + runs[b][1].count;
    total += e.counts[b];
    e.placed[b][0] = {m.next.batch, m.next.holding, m.next.first, runs[b][0].count};
    e.placed[b][1] = quad_batch_next_place(q);
    e.placed[b][1].first = 0;
    e.placed[b][1].count = runs[b][1].count;
    e.split[b] = runs[b][0].count;
  }
  if (total > kStoreVertices) return;
  if (store_used + total > kStoreVertices) {
    store_used = 0;
    ++store_epoch;
  }
  e.first = store_used;
  for (const auto& batch_runs : runs) {
    for (const Run& run : batch_runs) {
      if (run.count == 0) continue;
      std::memcpy(&store[store_used], run.first, run.count * sizeof(LineVertex));
      store_used += run.count;
    }
  }
  e.store_epoch = store_epoch;
  e.kept = true;
}

}  // namespace

void panel_cache_draw(const PanelCacheKey& key, void (*draw)(const void* context),
                      const void* context) {
  ++use_clock;
  Entry* oldest = &entries[0];
  Entry* found = nullptr;
  for (Entry& e : entries) {
    if (e.last_use != 0 && std::memcmp(&e.key, &key, sizeof key) == 0) {
      found = &e;
      break;
    }
    if (e.last_use < oldest->last_use) oldest = &e;
  }
  if (found == nullptr) {  // first sight: drawn, remembered without its vertices
    *oldest = Entry{key, use_clock, false, 0, 0, {}, {}, {}};
    draw(context);
    return;
  }
  found->last_use = use_clock;
  if (is_kept(*found) && replay(*found)) return;
  Mark before[kBatches];
  for (int32_t b = 0; b < kBatches; ++b) {
    before[b] = {batch(b)->chunk_data, batch(b)->chunk_count, batch(b)->used,
                 quad_batch_next_place(*batch(b))};
  }
  draw(context);
  keep(*found, before);
}

void panel_cache_clear() {
  for (Entry& e : entries) e = Entry{};
  store_used = 0;
  ++store_epoch;
  use_clock = 0;
}

}  // namespace title
