#include "render/text/text_run_cache.h"

#include <bit>
#include <cstring>

#include "render/batch/quad_batch.h"
#include "render/batch/wide_lines.h"
#include "render/device/render_constants.h"
#include "render/text/stroke_text.h"

namespace title {

namespace {

// Entries, in sets of kRunWays chosen by the key's hash: a lookup reads one set. More than the
// texts a busy HUD draws in one frame plus those that change every frame (the floating scores),
// so the changing ones mostly push out each other and not the steady ones.
constexpr int32_t kRunSets = 32;
constexpr int32_t kRunWays = 4;
constexpr int32_t kRunEntries = kRunSets * kRunWays;
// Strokes kept at once over all entries (a four-player HUD keeps about three hundred).
constexpr uint32_t kStoreStrokes = 2048;
constexpr uint32_t kCoreVertices = 4;
constexpr uint32_t kCapVertices = 8;

// The key as compared: the call's text and numbers with the look read at draw time, every
// float by its bits (so a NaN matches itself and -0 does not match 0).
struct StoredKey {
  uint32_t bits[15];
  uint32_t length;
  char text[kTextLineChars + 1];
};

struct RunEntry {
  StoredKey key;
  bool kept;          // its strokes are in the store
  bool too_long;      // its strokes do not fit in the whole store: always drawn directly
  uint32_t first_stroke, stroke_count;
  uint32_t first_cap_vertex, cap_vertices;
  uint32_t store_epoch;  // the store's epoch the strokes were kept in
  // Where its core and cap vertices last landed in one reservation each: a replay landing there
  // again, in a buffer nobody wrote since, finds them in place (a HUD at rest copies nothing).
  QuadBatchPlace core_place, caps_place;
};

struct RunStore {
  LineVertex core[kStoreStrokes * kCoreVertices];
  LineVertex caps[kStoreStrokes * kCapVertices];
  bool has_caps[kStoreStrokes];
  uint32_t strokes, cap_vertices;
  uint32_t epoch;  // advanced whenever the store is emptied
};

// What a lookup scans, apart from the entries so that it reads one short array.
struct EntryTag {
  uint64_t hash;
  uint64_t last_use;  // 0: the entry is empty
};

RunEntry entries[kRunEntries];
EntryTag tags[kRunEntries];
RunStore store;
uint64_t use_clock = 0;

// The key being looked up, its text not yet copied.
struct WantedKey {
  uint32_t bits[15];
  uint32_t length;
  const char* text;
  uint64_t hash;
};

uint64_t mix(uint64_t h, uint64_t word) { return (h ^ word) * 0x9E3779B97F4A7C15ull; }

WantedKey wanted_key(const TextRunKey& key) {
  WantedKey w;
  const float numbers[] = {key.x,
                           key.y,
                           key.sx,
                           key.sy,
                           key.max_width,
                           key.colour.x,
                           key.colour.y,
                           key.colour.z,
                           key.colour.w,
                           overlay_offset_x.value,
                           overlay_offset_y.value,
                           wide_line_width.value,
                           wide_line_width_scale,
                           wide_line_depth.value};
  static_assert(std::size(numbers) + 1 == std::size(WantedKey{}.bits));
  for (size_t i = 0; i < std::size(numbers); ++i) w.bits[i] = std::bit_cast<uint32_t>(numbers[i]);
  w.bits[std::size(numbers)] = key.align | (static_cast<uint32_t>(text_kerning_off) << 8);
  w.text = key.text != nullptr ? key.text : "";
  w.length = static_cast<uint32_t>(strnlen(w.text, kTextLineChars));
  uint64_t h = w.length;
  for (uint32_t b : w.bits) h = mix(h, b);
  for (uint32_t i = 0; i < w.length; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, w.text + i, w.length - i < 8 ? w.length - i : 8);
    h = mix(h, word);
  }
  w.hash = h;
  return w;
}

bool same_key(const StoredKey& stored, const WantedKey& wanted) {
  return std::memcmp(stored.bits, wanted.bits, sizeof stored.bits) == 0 &&
         stored.length == wanted.length &&
         std::memcmp(stored.text, wanted.text, wanted.length) == 0;
}

void store_key(StoredKey& out, const WantedKey& wanted) {
  std::memcpy(out.bits, wanted.bits, sizeof out.bits);
  out.length = wanted.length;
  std::memcpy(out.text, wanted.text, wanted.length);
  out.text[wanted.length] = '\0';
}

bool is_kept(const RunEntry& e) { return e.kept && e.store_epoch == store.epoch; }

void empty_store() {
  store.strokes = 0;
  store.cap_vertices = 0;
  ++store.epoch;
}

// Lays the strokes into the store from its end; `overflow` is set when one does not fit.
struct Recorder {
  const Vec4* colour;
  float depth;
  bool overflow;
};

void record_stroke(void* context, float x0, float y0, float x1, float y1, bool core_only) {
  auto& r = *static_cast<Recorder*>(context);
  const uint32_t caps = core_only ? 0 : kCapVertices;
  if (r.overflow || store.strokes == kStoreStrokes ||
      store.cap_vertices + caps > std::size(store.caps)) {
    r.overflow = true;
    return;
  }
  LineVertex* core = &store.core[store.strokes * kCoreVertices];
  // Core-only strokes are the button glyphs' letters, drawn as draw_wide_line_c draws them.
  wide_line_write(core, core_only ? nullptr : &store.caps[store.cap_vertices], x0, y0, x1, y1,
                  *r.colour, *r.colour, core_only ? kLevelLow : r.depth);
  store.has_caps[store.strokes] = !core_only;
  ++store.strokes;
  store.cap_vertices += caps;
}

}  // namespace

TextRunFound text_run_cache_find(const TextRunKey& key) {
  const WantedKey wanted = wanted_key(key);
  ++use_clock;
  // The hash's top bits: its multiplies mix upwards, so its low bits are the weakest.
  const int32_t first = static_cast<int32_t>((wanted.hash >> 32) % kRunSets) * kRunWays;
  int32_t oldest = first;
  for (int32_t i = first; i < first + kRunWays; ++i) {
    EntryTag& tag = tags[i];
    if (tag.hash == wanted.hash && tag.last_use != 0 && same_key(entries[i].key, wanted)) {
      tag.last_use = use_clock;
      const RunEntry& e = entries[i];
      if (is_kept(e)) return {i, TextRunState::kKept};
      return {i, e.too_long ? TextRunState::kFirstSight : TextRunState::kRecord};
    }
    if (tag.last_use < tags[oldest].last_use) oldest = i;
  }
  RunEntry& e = entries[oldest];
  e.kept = false;
  e.too_long = false;
  e.core_place = {};
  e.caps_place = {};
  store_key(e.key, wanted);
  tags[oldest] = {wanted.hash, use_clock};
  return {oldest, TextRunState::kFirstSight};
}

bool text_run_cache_record(int32_t entry, const char* text, float x, float y, float sx, float sy,
                           const Vec4& colour) {
  RunEntry& e = entries[entry];
  e.kept = false;
  e.core_place = {};
  e.caps_place = {};
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    const uint32_t first_stroke = store.strokes;
    const uint32_t first_cap_vertex = store.cap_vertices;
    Recorder recorder{&colour, wide_line_depth.value, false};
    text_layout_strokes(text, x, y, sx, sy, record_stroke, &recorder);
    if (!recorder.overflow) {
      e.first_stroke = first_stroke;
      e.stroke_count = store.strokes - first_stroke;
      e.first_cap_vertex = first_cap_vertex;
      e.cap_vertices = store.cap_vertices - first_cap_vertex;
      e.store_epoch = store.epoch;
      e.kept = true;
      return true;
    }
    // Start the store again, unless it was empty already: such a text is never kept.
    const bool store_was_empty = first_stroke == 0 && first_cap_vertex == 0;
    empty_store();
    if (store_was_empty) break;
  }
  e.too_long = true;
  return false;
}

void text_run_cache_replay(int32_t entry) {
  RunEntry& e = entries[entry];
  const LineVertex* core = &store.core[e.first_stroke * kCoreVertices];
  const LineVertex* caps = &store.caps[e.first_cap_vertex];
  const uint32_t core_vertices = e.stroke_count * kCoreVertices;
  // When both fit in their open chunks, one reservation each lands exactly where the stroke by
  // stroke ones would.
  if (quad_batch_line_room(text_line_core_batch) >= core_vertices &&
      quad_batch_line_room(text_line_halo_batch) >= e.cap_vertices) {
    if (core_vertices > 0) {
      quad_batch_put_kept(text_line_core_batch, core, core_vertices, e.core_place);
    }
    if (e.cap_vertices > 0) {
      quad_batch_put_kept(text_line_halo_batch, caps, e.cap_vertices, e.caps_place);
    }
    return;
  }
  e.core_place = {};
  e.caps_place = {};
  // Otherwise stroke by stroke, so chunks open (or are refused) in the same order as drawn.
  for (uint32_t k = 0; k < e.stroke_count; ++k) {
    LineVertex* core_out = quad_batch_reserve(text_line_core_batch, kCoreVertices);
    const bool has_caps = store.has_caps[e.first_stroke + k];
    LineVertex* caps_out = has_caps ? quad_batch_reserve(text_line_halo_batch, kCapVertices)
                                    : nullptr;
    if (core_out != nullptr) std::memcpy(core_out, core, kCoreVertices * sizeof(LineVertex));
    if (caps_out != nullptr) std::memcpy(caps_out, caps, kCapVertices * sizeof(LineVertex));
    core += kCoreVertices;
    if (has_caps) caps += kCapVertices;
  }
}

void text_run_cache_clear() {
  for (RunEntry& e : entries) e = RunEntry{};
  for (EntryTag& tag : tags) tag = EntryTag{};
  empty_store();
  use_clock = 0;
}

}  // namespace title
