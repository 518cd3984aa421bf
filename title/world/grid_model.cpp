/*
 * Holds the grid's shared state and does the main thread's part of each frame. Points and buffers
 * are created once, then grid_lattice_reset lays the points out. grid_begin_frame swaps the
 * position slots, gathers forces and hash, lets grid_rest_step decide whether the frame can be
 * skipped, and locks the next frame slot's buffers. The workers then integrate rows through these
 * globals until grid_end_frame unlocks them.
 */
#include "world/grid_model.h"

#include <cstring>
#include <new>

#include "foundation/diag.h"
#include "render/device/physical_resources.h"
#include "runtime/kernel/log.h"
#include "world/arena.h"
#include "world/grid.h"
#include "world/world_tunables.h"

namespace title {

GridPoint* grid_points = nullptr;
GridState grid_state = {};
SpatialHash grid_hash;
D3DVertexBuffer* grid_line_buffers[kFrameSlots] = {};
D3DVertexBuffer* grid_mesh_buffers[kFrameSlots] = {};
D3DIndexBuffer* grid_index_buffer = nullptr;
uint32_t grid_frame_index = 0;
GridLineVertex* grid_line_vertices = nullptr;
GridPointVertex* grid_point_vertices = nullptr;
WorkBands grid_row_bands;
int32_t grid_parity = 0;
int32_t grid_read_parity = 1;
float grid_line_weights[8] = {};
GridRest grid_rest;
std::atomic<uint32_t> grid_rows_moved{0};

namespace {

// The circles of one list into the hash; a full hash ends this list's walk.
void insert_circles(SpatialHash& hash, const ObjectSample* samples, int32_t count, float value) {
  constexpr uint32_t kSkip = 0x1 | 0x10 | kFlagNoGridForce;  // dead, appearing, left out
  for (int32_t i = 0; i < count; ++i) {
    const ObjectSample& s = samples[i];
    if ((s.flags & kSkip) != 0) continue;
    if (!spatial_hash_insert(hash, {s.x, s.y}, s.radius, value)) return;
  }
}

}  // namespace

bool grid_start() { return grid_points_create() && grid_buffers_create(); }

bool grid_points_create() {
  if (grid_points == nullptr) {
    grid_points = new (std::nothrow) GridPoint[kGridPointCount];
    if (grid_points == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "the spring grid's %d points cannot be allocated",
                      kGridPointCount);
      return false;
    }
    for (int32_t i = 0; i < kGridPointCount; ++i) {
      GridPoint& p = grid_points[i];
      // grid_lattice_reset leaves velocity alone, so it has to start at zero here.
      p.velocity[0] = p.velocity[1] = 0.0f;
      p.position[0][0] = p.position[0][1] = p.position[1][0] = p.position[1][1] = 0.0f;
      p.rest[0] = p.rest[1] = 0.0f;
    }
  }
  return true;
}

bool grid_buffers_create() {
  if (grid_hash.block == nullptr && !spatial_hash_create(grid_hash)) {
    TITLE_LOG_ERROR(title_log_category(), "the spring grid's spatial hash cannot be created");
    return false;
  }
  // Slots already filled are kept, so a call after a failure creates just those still absent.
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    if (grid_line_buffers[i] == nullptr) {
      grid_line_buffers[i] = vertex_buffer_create_physical(kGridLineBufferBytes);
    }
    if (grid_line_buffers[i] == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "grid line buffer %u cannot be created", i);
      return false;
    }
  }
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    if (grid_mesh_buffers[i] == nullptr) {
      grid_mesh_buffers[i] = vertex_buffer_create_physical(kGridPointBufferBytes);
    }
    if (grid_mesh_buffers[i] == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "grid point buffer %u cannot be created", i);
      return false;
    }
  }
  if (grid_index_buffer != nullptr) return true;
  // Two bytes per index: 88 * 132 quads of 4 corners give 46,464 indices, and the highest, 11,836,
  // fits 16 bits.
  grid_index_buffer = index_buffer_create(kGridMeshIndexCount * 2, D3DFMT_INDEX16);
  auto* index = grid_index_buffer == nullptr
                    ? nullptr
                    : static_cast<uint16_t*>(D3DIndexBuffer_Lock(grid_index_buffer, 0, 0, 0));
  if (index == nullptr) {
    TITLE_LOG_ERROR(title_log_category(), "the grid index buffer cannot be created");
    return false;
  }
  // Host byte order: the device reads native indices.
  for (int32_t q = 0; q < kGridRows - 1; ++q) {
    for (int32_t c = 0; c < kGridColumns - 1; ++c) {
      // The corners run round the quad, the next row's pair backwards: quad 0 is 0, 1, 134, 133.
      const auto i = static_cast<uint16_t>(q * kGridColumns + c);
      *index++ = i;
      *index++ = static_cast<uint16_t>(i + 1);
      *index++ = static_cast<uint16_t>(i + kGridColumns + 1);
      *index++ = static_cast<uint16_t>(i + kGridColumns);
    }
  }
  D3DIndexBuffer_Unlock(grid_index_buffer);
  return true;
}

void grid_lattice_reset(float x, float y) {
  if (grid_points == nullptr) return;
  // The points are about to jump, so the old rest record no longer holds; with `first` set again,
  // the count of equal frames restarts from zero.
  grid_rest = {};
  for (int32_t r = 0; r < kGridRows; ++r) {
    for (int32_t c = 0; c < kGridColumns; ++c) {
      GridPoint& p = grid_points[r * kGridColumns + c];
      // Column 0 lands at -x with u 0, row 0 at -y with v 1. Filling both position slots makes the
      // layout hold whichever slot the next frame reads.
      const float px = x * (span_scale * static_cast<float>(c) * grid_u_step - 1.0f);
      const float py = y * (span_scale * static_cast<float>(r) * grid_v_step - 1.0f);
      p.position[0][0] = p.position[1][0] = p.rest[0] = px;
      p.position[0][1] = p.position[1][1] = p.rest[1] = py;
      p.uv[0] = static_cast<float>(c) * grid_u_step;
      p.uv[1] = 1.0f - static_cast<float>(r) * grid_v_step;
    }
  }
}

void grid_begin_frame(const WorldSources& sources) {
  work_bands_reset(grid_row_bands, 1, kGridRows - 2);  // the interior rows
  const float brightness = tunable_clamped(grid_brightness, 0.0f, kTunableLarge);
  for (int32_t k = 0; k < 8; ++k) {
    grid_line_weights[k] = tunable_clamped(grid_weight_tunables[k], 0.0f, kTunableLarge) * brightness;
  }
  // The slot written last frame becomes the one read: from the initial 0 and 1, the first frame
  // reads 0 and writes 1. Skipped frames flip too, which works because unmoved points are equal in
  // both slots.
  grid_read_parity = grid_parity;
  grid_parity = 1 - grid_parity;
  grid_frame_index = (grid_frame_index + 1) % kFrameSlots;
  // grid_rest_step tests the counts gathered here and the weights set above, so both come first.
  grid_gather_forces(grid_state, grid_hash, sources);
  grid_rest_step();
  grid_line_vertices = static_cast<GridLineVertex*>(
      D3DVertexBuffer_Lock(grid_line_buffers[grid_frame_index], 0, 0, 0));
  grid_point_vertices = static_cast<GridPointVertex*>(
      D3DVertexBuffer_Lock(grid_mesh_buffers[grid_frame_index], 0, 0, 0));
}

void grid_rest_step() {
  const GridState& st = grid_state;
  const bool quiet = st.force_count == 0 && st.appear_active == 0 && st.blast_active == 0 &&
                     grid_hash.item_count == 0;
  // The weights fill elements 2 to 9. When grid_fade changes the width, element 0 differs and the
  // frame runs.
  float key[12] = {grid_line_width.value * grid_fade, grid_plane_z.value, 0, 0, 0, 0, 0, 0, 0, 0,
                   arena_extent_x, arena_extent_y};
  std::memcpy(key + 2, grid_line_weights, sizeof grid_line_weights);
  GridRest& rest = grid_rest;
  // What the last frame left: a skipped frame changed nothing; one that ran moved its points or
  // not. Unmoved, this frame reads the positions the last one read.
  const bool unmoved = rest.skip || grid_rows_moved.load(std::memory_order_relaxed) == 0;
  // rest.quiet still describes the previous frame here and is replaced only below. After a skipped
  // frame `still` keeps its value.
  if (!rest.skip) rest.still = rest.quiet && unmoved;
  const bool same_key = std::memcmp(key, rest.key, sizeof key) == 0;
  // With frames 0 to 3 alike, frame 1 makes this 1 and frame 3 makes it 3. Frame 3 would write the
  // slot frame 0 filled, so that slot can stay as it is; frame 2's slot may still hold older
  // vertices.
  rest.same_frames = !rest.first && unmoved && same_key ? rest.same_frames + 1 : 0;
  // The frame slot this frame writes was last written kFrameSlots frames ago.
  rest.skip = rest.still && quiet && same_key && rest.same_frames >= static_cast<int32_t>(kFrameSlots);
  rest.first = false;
  rest.quiet = quiet;
  std::memcpy(rest.key, key, sizeof key);
  // Cleared after `unmoved` has read it and before the workers start, so it reports this frame
  // alone.
  grid_rows_moved.store(0, std::memory_order_relaxed);
}

void grid_gather_forces(GridState& state, SpatialHash& hash, const WorldSources& sources) {
  state.force_count = 0;
  state.appear_active = 0;
  state.blast_active = 0;
  for (int32_t i = 0; i < sources.attractor_count; ++i) {
    if (state.force_count >= kGridForceCapacity) break;
    const AttractorSample& a = sources.attractors[i];
    if (a.active == 0 || a.attract_screen != 0) continue;
    GridForce& f = state.forces[state.force_count++];
    f.x = a.x;
    f.y = a.y;
    // The pulse strength is negative, which turns the pull into a push. Otherwise the pull grows
    // with size: size 2 gives (2 + 1) * 6 = 18.
    if (a.hit_this_frame != 0) {
      f.cap = attractor_pulse_cap;
      f.strength = attractor_pulse_strength;
    } else {
      f.cap = attractor_grid_cap;
      f.strength = (a.size + 1.0f) * attractor_grid_gain;
    }
  }
  // Takes only the first player that is appearing and not dead, as GridState has room for one.
  for (int32_t i = 0; i < sources.player_count; ++i) {
    const ObjectSample& p = sources.players[i];
    if ((p.flags & 0x10) == 0 || (p.flags & 0x1) != 0) continue;
    state.appear_active = 1;
    state.appear_x = p.x;
    state.appear_y = p.y;
    break;
  }
  // Of several blasts, only the first acts on the grid.
  if (sources.blast_count > 0) {
    state.blast_active = 1;
    state.blast_x = sources.blasts[0].x;
    state.blast_y = sources.blasts[0].y;
  }
  spatial_hash_clear(hash);
  insert_circles(hash, sources.zones, sources.zone_count, grid_zone_push);
  insert_circles(hash, sources.bullets, sources.bullet_count, grid_bullet_push);
  for (int32_t i = 0; i < sources.marker_count; ++i) {
    const ObjectSample& s = sources.markers[i];
    if ((s.flags & (0x1 | 0x10 | kFlagNoGridForce)) != 0) continue;
    if (!spatial_hash_insert(hash, {s.x, s.y}, grid_marker_radius, grid_marker_push)) break;
  }
  // integrate_point reads cell_start and sorted_items, so the build follows the last insert.
  spatial_hash_build(hash);
}

void grid_end_frame() {
  // Unlocks the slot that grid_begin_frame locked, so grid_frame_index must not change in between.
  D3DVertexBuffer_Unlock(grid_mesh_buffers[grid_frame_index]);
  D3DVertexBuffer_Unlock(grid_line_buffers[grid_frame_index]);
  grid_line_vertices = nullptr;
  grid_point_vertices = nullptr;
}

}  // namespace title
