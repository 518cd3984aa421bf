#include "world/particle_frame.h"

#include <cassert>
#include <cmath>

#include "foundation/diag.h"
#include "render/device/physical_resources.h"
#include "runtime/kernel/log.h"
#include "world/background_points.h"
#include "world/debris.h"
#include "world/floating_texts.h"
#include "world/grid_model.h"
#include "world/particle_integrate.h"
#include "world/particle_threads.h"
#include "world/particles.h"

namespace title {

static_assert(kParticleShares == static_cast<int32_t>(kParticleWorkers),
              "each share writes its own buffer pair of a frame slot");

D3DVertexBuffer* particle_sprite_buffers[kFrameSlots * kParticleWorkers] = {};
D3DVertexBuffer* particle_line_buffers[kFrameSlots * kParticleWorkers] = {};
uint32_t particle_frame_index = 0;
int32_t particle_counts[kParticleWorkers] = {};

ParticleVertexTargets particle_vertex_targets = {particle_line_buffers, particle_sprite_buffers,
                                                 &particle_frame_index, particle_counts};

namespace {

void worker0_tasks(void*) {
  debris_update_entry();
  floating_texts_update();
  background_points_fill();
}

void grid_share(void*, int32_t worker, int32_t workers) {
  grid_integrate_worker_share(worker, workers);
}

// Worker 0's tasks are light; the grid is when it rests (nothing to integrate or write).
bool grid_light(void*) { return grid_rest.skip; }

// Whether the title thread runs this frame alone: few particles and light extra work.
bool frame_is_light(const ParticlePool& pool) {
  if (pool.hooks.light == nullptr || !pool.hooks.light(pool.hooks.context)) return false;
  int32_t live = 0;
  for (int32_t u = 0; u <= pool.current_position && live <= kTitleAloneParticles; ++u) {
    const int32_t key = pool.order_keys[u];
    if (key < pool.list_count) live += pool.lists[key].count;
  }
  return live <= kTitleAloneParticles;
}

bool create_buffers() {
  for (uint32_t i = 0; i < kFrameSlots * kParticleWorkers; ++i) {
    particle_line_buffers[i] = vertex_buffer_create_physical(kParticleLineBufferBytes);
    if (particle_line_buffers[i] == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "particle line buffer %u cannot be created", i);
      return false;
    }
  }
  for (uint32_t i = 0; i < kFrameSlots * kParticleWorkers; ++i) {
    particle_sprite_buffers[i] = vertex_buffer_create_physical(kParticleSpriteBufferBytes);
    if (particle_sprite_buffers[i] == nullptr) {
      TITLE_LOG_ERROR(title_log_category(), "particle sprite buffer %u cannot be created", i);
      return false;
    }
  }
  return true;
}

void append_point(float (*points)[3], int32_t& count, const AttractorSample& a) {
  if (count >= kInfluencePoints) return;
  points[count][0] = a.x;
  points[count][1] = a.y;
  points[count][2] = 0.0f;
  ++count;
}

// Moves the live particles of order positions [begin, end), packing them into the first list of
// the range and the lists after it, and writes their vertices from the start of `line`/`sprite`.
// Returns how many particles it wrote.
int32_t update_share(ParticlePool& pool, int32_t begin, int32_t end, LineVertex* line,
                     SpriteVertex* sprite) {
  int32_t written = 0;
  ParticleList* target = nullptr;
  int32_t target_count = 0;
  for (int32_t u = begin; u < end; ++u) {
    const int32_t key = pool.order_keys[u];
    // Positions up to the current one hold lists in use (sorted after every frame).
    assert(key >= 0 && key < pool.list_count && "a free list inside the positions in use");
    ParticleList& list = pool.lists[key];
    // The first list of a share stays in use, even when all its particles die.
    if (target == nullptr) {
      target = &list;
      target_count = 0;
    }
    for (int32_t i = 0; i < list.count; ++i) {
      const Particle& p = list.particles[i];
      if (std::signbit(p.life)) continue;
      if (target_count >= kParticlesPerList) {
        target->count = target_count;
        target = &list;
        target_count = 0;
      }
      // Packing in place: the write never passes the read within one list, and the target
      // lies at or before the list being read, inside the same share.
      particle_update_and_emit_vertices(pool.influences, p, target->particles[target_count],
                                        line + 4 * written, sprite + 4 * written);
      ++target_count;
      ++written;
    }
    if (&list != target) {
      list.count = 0;
      pool.order_keys[u] = key + pool.list_count;
    }
  }
  if (target != nullptr) target->count = target_count;
  return written;
}

}  // namespace

bool particle_system_start() {
  if (g_particle_pool != nullptr) return true;
  if (!create_buffers()) return false;
  g_particle_pool =
      particle_pool_create(kParticleListCount, kTitleParticleWorkers, &particle_vertex_targets);
  if (g_particle_pool == nullptr) return false;
  g_particle_pool->hooks = {grid_share, worker0_tasks, nullptr, grid_light};
  return true;
}

void particle_system_stop() {
  ParticlePool* pool = g_particle_pool;
  g_particle_pool = nullptr;
  particle_pool_delete(pool);
}

void particle_pool_run_frame() {
  if (g_particle_pool == nullptr) return;
  particle_frame_index = (particle_frame_index + 1) % kFrameSlots;
  particle_pool_kick_and_wait(g_particle_pool, world_sources);
}

void particle_pool_kick_and_wait(ParticlePool* pool, const WorldSources& sources) {
  // The device's buffers are CPU memory uploaded at draw time, so nothing needs submitting (or
  // fencing) before the workers lock them.
  particle_influences_gather(pool->influences, sources);
  work_bands_reset(pool->shares, 0, kParticleShares);
  // With one list in use the frame frees none (a share's first list stays in use) and nothing
  // opened one since the last sort, so the keys stay in its order: the usual case at rest.
  const bool one_list = pool->current_position == 0;
  if (frame_is_light(*pool)) {
    particle_worker_frame(*pool, 0, 1);
  } else {
    particle_workers_release_and_wait(*pool);
  }
  if (one_list) return;
  particle_order_sort(*pool);
  pool->current_position = particle_order_find_current(pool);
}

void particle_influences_gather(ParticleInfluenceTable& table, const WorldSources& sources) {
  table.pull_count = 0;
  table.pulse_count = 0;
  for (int32_t i = 0; i < sources.attractor_count; ++i) {
    const AttractorSample& a = sources.attractors[i];
    if (a.active == 0) continue;
    if (a.hit_this_frame != 0 || a.fed_this_frame != 0) {
      if (table.pulse_count < kInfluencePoints) {
        table.pulse_strengths[table.pulse_count] =
            a.hit_this_frame != 0 ? pulse_strength_hit : pulse_strength_fed;
      }
      append_point(table.pulse_points, table.pulse_count, a);
    } else {
      append_point(table.pull_points, table.pull_count, a);
    }
  }
}

int32_t particle_share_begin(int32_t share, int32_t positions) {
  return static_cast<int32_t>(static_cast<int64_t>(share) * positions / kParticleShares);
}

void particle_worker_frame(ParticlePool& pool, int32_t worker, int32_t workers) {
  particle_worker_update_lists(pool, worker, workers);
  if (worker == 0 && pool.hooks.worker0 != nullptr) pool.hooks.worker0(pool.hooks.context);
  if (pool.hooks.shared != nullptr) pool.hooks.shared(pool.hooks.context, worker, workers);
}

void particle_worker_update_lists(ParticlePool& pool, int32_t worker, int32_t workers) {
  // Workers claim whole shares, not lists: a share's range of positions, the lists it packs into
  // and the buffers it writes are fixed by the share, so neither which worker runs it nor how
  // many workers there are changes the pool or the drawn order. A worker owns the same shares
  // every frame, so their lists stay in its caches.
  ParticleVertexTargets& targets = *pool.targets;
  const int32_t positions = pool.current_position + 1;
  for (int32_t share = work_bands_take(pool.shares, worker, workers); share >= 0;
       share = work_bands_take(pool.shares, worker, workers)) {
    const uint32_t slot = *targets.frame_index * kParticleWorkers + static_cast<uint32_t>(share);
    auto* line =
        static_cast<LineVertex*>(D3DVertexBuffer_Lock(targets.line_buffers[slot], 0, 0, 0));
    auto* sprite =
        static_cast<SpriteVertex*>(D3DVertexBuffer_Lock(targets.sprite_buffers[slot], 0, 0, 0));
    targets.counts[share] =
        update_share(pool, particle_share_begin(share, positions),
                     particle_share_begin(share + 1, positions), line, sprite);
    D3DVertexBuffer_Unlock(targets.sprite_buffers[slot]);
    D3DVertexBuffer_Unlock(targets.line_buffers[slot]);
  }
}

}  // namespace title
