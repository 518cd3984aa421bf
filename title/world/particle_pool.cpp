/*
 * Owns the particle block, hands out places in it and keeps the key table that tells lists in use
 * from free ones. Creation allocates the lists and keys and then starts the workers; deletion
 * undoes this in reverse. Between frames, adding fills the list at the current position and opens
 * the next free one when that is full. Once a frame has changed which lists are in use, the keys
 * must be sorted before the current position is searched for, because the search relies on their
 * order.
 */
#include "world/particle_pool.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "foundation/diag.h"
#include "runtime/kernel/log.h"
#include "world/particle_frame.h"
#include "world/particle_threads.h"

namespace title {

ParticlePool* g_particle_pool = nullptr;

namespace {

// The lists come as zeroed pages from the system (every count 0, every particle cleared), so a
// pool that never fills never touches most of its memory.
bool build_lists_and_keys(ParticlePool& pool, int32_t list_count) {
  static_assert(std::is_trivially_default_constructible_v<ParticleList>,
                "the lists are used as zeroed memory without construction");
  pool.lists = static_cast<ParticleList*>(
      std::calloc(static_cast<size_t>(list_count), sizeof(ParticleList)));
  if (pool.lists == nullptr) {
    TITLE_LOG_ERROR(title_log_category(), "particle pool: the %d particle lists cannot be allocated",
                    list_count);
    return false;
  }
  pool.order_keys = new (std::nothrow) int32_t[static_cast<size_t>(list_count)];
  pool.in_use_marks = new (std::nothrow) uint8_t[static_cast<size_t>(list_count)];
  // Nothing is freed here: the caller deletes the whole pool on failure, and a pointer that was
  // not made is null, which free and delete accept.
  if (pool.order_keys == nullptr || pool.in_use_marks == nullptr) {
    TITLE_LOG_ERROR(title_log_category(), "particle pool: the order keys cannot be allocated");
    return false;
  }
  pool.list_count = list_count;
  pool.current_position = 0;
  // List 0 starts in use though empty, so the first add has a list to write to. With 256 lists the
  // keys are 0, 257, 258 up to 511, already ascending.
  pool.order_keys[0] = 0;
  for (int32_t i = 1; i < list_count; ++i) pool.order_keys[i] = list_count + i;
  return true;
}

}  // namespace

ParticlePool* particle_pool_create(int32_t list_count, int32_t worker_count,
                                   ParticleVertexTargets* targets, ParticleThreadStart start) {
  if (list_count < 1 || worker_count < 1 || worker_count > kParticleWorkerMax ||
      targets == nullptr) {
    TITLE_LOG_ERROR(title_log_category(),
                    "particle pool: %d lists and %d workers refused (1..%d workers, targets "
                    "required)",
                    list_count, worker_count, kParticleWorkerMax);
    return nullptr;
  }
  auto* pool = new (std::nothrow) ParticlePool();
  if (pool == nullptr) {
    TITLE_LOG_ERROR(title_log_category(), "particle pool: the pool record cannot be allocated");
    return nullptr;
  }
  pool->targets = targets;
  // The lists and keys must exist before any worker starts, hence the order of the two calls.
  if (!build_lists_and_keys(*pool, list_count) ||
      !particle_workers_start(*pool, worker_count, start != nullptr ? start : thread_start)) {
    particle_pool_delete(pool);
    return nullptr;
  }
  return pool;
}

void particle_pool_delete(ParticlePool* pool) {
  if (pool == nullptr) return;
  // The workers must be stopped before the memory they work on is freed.
  particle_workers_stop(*pool);
  std::free(pool->lists);
  delete[] pool->order_keys;
  delete[] pool->in_use_marks;
  delete pool;
}

void particle_pool_alloc(ParticlePool* pool, const Vec4& position, const Vec4& velocity,
                         const Vec4& colour) {
  // The key at the current position must name a list in use, since it is taken as an index without
  // a check.
  ParticleList* list = &pool->lists[pool->order_keys[pool->current_position]];
  if (list->count >= kParticlesPerList) {
    // With the last list full the particle is dropped before anything in the pool changes.
    if (pool->current_position + 1 >= pool->list_count) return;
    ++pool->current_position;
    // The keys past the current position name free lists (list_count + list), so taking one
    // into use leaves a list index; anything else would write past the block.
    assert(pool->order_keys[pool->current_position] >= pool->list_count &&
           "a list in use past the current position");
    // With 256 lists, key 259 becomes 3 and opens list 3. Its count is not reset here, so a free
    // list must already hold 0, or its old particles would return.
    pool->order_keys[pool->current_position] -= pool->list_count;
    list = &pool->lists[pool->order_keys[pool->current_position]];
  }
  assert(list->count >= 0 && list->count < kParticlesPerList && "particle list count out of range");
  Particle& p = list->particles[list->count++];
  p.position[0] = position.x;
  p.position[1] = position.y;
  p.position[2] = position.z;
  p.velocity[0] = velocity.x;
  p.velocity[1] = velocity.y;
  p.velocity[2] = velocity.z;
  p.colour[0] = colour.x;
  p.colour[1] = colour.y;
  p.colour[2] = colour.z;
  p.life = particle_initial_life;
  // Starting from the true length spares the smoothing a climb from 0, which would leave new
  // particles dim.
  p.speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
}

uint64_t particle_alloc_request_count = 0;

void particle_alloc(const Vec4& position, const Vec4& velocity, const Vec4& colour) {
  // Counts requests, including those dropped by a full pool or made before there is one.
  ++particle_alloc_request_count;
  if (g_particle_pool != nullptr) particle_pool_alloc(g_particle_pool, position, velocity, colour);
}

int32_t particle_pool_is_full_p(const ParticlePool* pool) {
  const ParticleList& list = pool->lists[pool->order_keys[pool->current_position]];
  return list.count >= kParticlesPerList && pool->current_position + 1 >= pool->list_count ? 1
                                                                                           : 0;
}

int32_t particle_pool_is_full() {
  return g_particle_pool == nullptr ? 1 : particle_pool_is_full_p(g_particle_pool);
}

int32_t particle_pool_live_count(const ParticlePool* pool) {
  int32_t live = 0;
  for (int32_t u = 0; u <= pool->current_position; ++u) {
    const int32_t key = pool->order_keys[u];
    if (key < pool->list_count) live += pool->lists[key].count;
  }
  return live;
}

void int_heap_sift_down(int32_t* a, int32_t i, int32_t n) {
  int32_t c = 2 * i + 1;
  while (c < n) {
    // Picks the larger child; the first test keeps the read of the right child inside the n keys.
    if (c < n - 1 && a[c] < a[c + 1]) ++c;
    if (!(a[i] < a[c])) return;
    const int32_t t = a[i];
    a[i] = a[c];
    a[c] = t;
    i = c;
    // c still holds the index just moved to, so this is that node's left child.
    c = 2 * c + 1;
  }
}

void int_heap_sort(int32_t* a, int32_t n) {
  if (n < 2) return;
  // Builds the heap from the last parent upwards; each pass of the next loop then moves the
  // largest remaining key to the end.
  for (int32_t start = n / 2 - 1; start >= 0; --start) int_heap_sift_down(a, start, n);
  for (int32_t k = n - 1; k >= 1; --k) {
    const int32_t t = a[0];
    a[0] = a[k];
    a[k] = t;
    int_heap_sift_down(a, 0, k);
  }
}

void particle_order_sort(ParticlePool& pool) {
  const int32_t n = pool.list_count;
  int32_t* keys = pool.order_keys;
  uint8_t* in_use = pool.in_use_marks;
  // All the keys are read into marks before any is overwritten. With n = 4, keys {2, 4, 7, 1} mark
  // lists 1 and 2 in use and 0 and 3 free, and the passes below write {1, 2, 4, 7}. Each list must
  // appear exactly once, or a mark from an earlier call would survive.
  for (int32_t u = 0; u < n; ++u) {
    const int32_t key = keys[u];
    assert(key >= 0 && key < 2 * n && "an order key out of range");
    in_use[key < n ? key : key - n] = key < n ? 1 : 0;
  }
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (in_use[i] != 0) keys[at++] = i;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (in_use[i] == 0) keys[at++] = n + i;
  }
}

int32_t particle_order_find_current(const ParticlePool* pool) {
  if (pool->current_position <= 0) return 0;
  const int32_t* key = pool->order_keys;
  int32_t lo = 0;
  int32_t hi = pool->current_position;
  while (lo < hi) {
    // Rounding up makes lo = mid always advance; with lo 0 and hi 1, rounding down would loop
    // forever.
    const int32_t mid = (lo + hi + 1) / 2;
    if (key[mid] < pool->list_count) {
      lo = mid;
    } else if (key[mid] == pool->list_count) {
      // This key is list 0 when free, the smallest a free list can have, so the position before it
      // is the last in use. mid is at least 1 here.
      return mid - 1;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

}  // namespace title
