// The particle pool: every live particle in one fixed block, 256 lists of 128. Game code adds
// particles on the main thread while the workers are parked (particle_alloc); once per frame the
// workers move every particle, drop the dead and pack the survivors into fewer lists. The lists in
// use are split into kParticleShares fixed ranges of order positions; a worker claims whole
// shares, and each share packs only within its range and writes its own vertex buffers, so the
// pool and the drawn order do not depend on which worker ran which share. A table of
// order keys says which lists are in use and in which order new particles fill them: a key below
// the list count is a list in use, key - list_count a free one; after each frame the keys are
// sorted so the lists in use come first.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/sync_wrappers.h"  // HandleWord, thread_start
#include "foundation/vector_types.h"
#include "world/work_bands.h"

namespace title {

struct Particle {
  float position[3];
  float velocity[3];  // displacement per frame (damped before it is applied)
  float colour[3];
  float life;   // negative (sign bit set): dead, dropped at the next update
  float speed;  // smoothed speed
};

inline constexpr int32_t kParticlesPerList = 128;
inline constexpr int32_t kParticleListCount = 256;
inline constexpr int32_t kParticleCapacity = kParticlesPerList * kParticleListCount;
inline constexpr int32_t kParticleWorkerMax = 6;
// Shares of the lists in use per frame, one per worker of the title, each with its buffer pair.
inline constexpr int32_t kParticleShares = 6;
static_assert(kParticleShares == kWorkBands && kParticleWorkerMax <= kWorkBands,
              "a worker owns the same shares every frame");

struct ParticleList {
  Particle particles[kParticlesPerList];
  int32_t count;
};

inline constexpr int32_t kInfluencePoints = 16;

struct ParticleInfluenceTable {
  float pull_points[kInfluencePoints][3];
  float pulse_points[kInfluencePoints][3];
  float pulse_strengths[kInfluencePoints];
  int32_t pull_count;
  int32_t pulse_count;
};

struct ParticlePool;

struct WorkerRecord {
  HandleWord thread = 0;
  int32_t index = 0;
  ParticlePool* pool = nullptr;
  int32_t spin = 0;  // tests of its next wait's spin (the worker's own)
};

// Where the workers write a frame's vertices: per frame slot and share (slot x 6 + share) a line
// and a sprite buffer, the slot of this frame, and each share's particle count.
struct ParticleVertexTargets;

// Work a worker does after its particle shares in a released frame: worker 0 runs `worker0`
// (debris, texts, background points), then every worker runs `shared` (the grid rows) as
// worker `worker` of `workers`; the rows balance worker 0's extra work.
// `light`, when set, says whether this frame's extra work is light enough for the title thread
// to run the whole frame alone when the pool holds at most kTitleAloneParticles: the workers then
// stay asleep. Without it every frame is released.
struct ParticleFrameHooks {
  void (*shared)(void* context, int32_t worker, int32_t workers) = nullptr;
  void (*worker0)(void* context) = nullptr;
  void* context = nullptr;
  bool (*light)(void* context) = nullptr;
};

// Below this many live particles a light frame costs the title thread less than waking the
// workers does (a wake and a spin on each side for every worker).
inline constexpr int32_t kTitleAloneParticles = 512;

// Starts a thread; the title's thread_start, or a test's stand-in that can fail.
using ParticleThreadStart = bool (*)(HandleWord* word, zev::kernel::ThreadEntry entry,
                                     void* parameter, uint32_t stack_bytes);

// A hand-shake wait longer than kHandshakeSlowMs logs a warning naming the workers that have not
// reported: on a loaded machine a worker can wait that long to be scheduled. One longer than
// kHandshakeStallMs logs an error: no scheduling delay lasts that long, a lost wake-up or a
// worker stuck in its work does. Either way the wait goes on. The stall limit stays well inside
// the end-to-end tests' time limits, so a hung run's log names the missing workers.
inline constexpr uint32_t kHandshakeSlowMs = 1000;
inline constexpr uint32_t kHandshakeStallMs = 20000;

struct ParticlePool {
  int32_t list_count = 0;
  ParticleList* lists = nullptr;
  int32_t* order_keys = nullptr;
  uint8_t* in_use_marks = nullptr;  // list_count bytes: particle_order_sort's scratch
  int32_t current_position = 0;
  ParticleInfluenceTable influences{};
  WorkBands shares;          // the shares not yet claimed this frame, one band each
  int32_t worker_count = 0;  // workers started: 1..6, at most the cores allowed
  WorkerRecord workers[kParticleWorkerMax];
  // The hand-shake: the title thread bumps `generation` to release a frame (and once more to
  // quit); each worker runs every generation once and counts `pending` down; the title thread
  // waits for 0. Each side spins before it sleeps on its word, the title thread at most
  // `spin_limit` tests, a worker fewer, either far fewer after a wait that outlasted its spin;
  // 0 when the threads outnumber the cores, where a spin only delays the thread it waits for.
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> pending{0};
  std::atomic<uint32_t> done_mask{0};      // which workers finished this frame (stall log)
  std::atomic<uint32_t> sleepers{0};       // workers asleep on `generation` (skip the wake call)
  std::atomic<uint32_t> title_waiting{0};  // the title thread asleep on `pending`
  std::atomic<uint8_t> quit_flag{0};
  int32_t spin_limit = 0;
  int32_t title_spin = 0;  // tests of the title thread's next spin, at most spin_limit
  // The hand-shake's warning and error limits; tests shorten them.
  uint32_t handshake_slow_ms = kHandshakeSlowMs;
  uint32_t handshake_stall_ms = kHandshakeStallMs;
  ParticleVertexTargets* targets = nullptr;
  ParticleFrameHooks hooks;
};

// The one pool of the title; null before particle_pool_init.
extern ParticlePool* g_particle_pool;
// The life every new particle starts with.
inline constexpr float particle_initial_life = 1.0f;

// Builds a pool of `list_count` lists and starts `worker_count` (1..6) workers writing into
// `targets` with `start` (null: the title's thread_start); fewer when the process may use fewer
// cores (down to one), which changes nothing drawn. Null on any failure, each logged by
// name (a worker that cannot start is named); whatever was made is stopped and released.
ParticlePool* particle_pool_create(int32_t list_count, int32_t worker_count,
                                   ParticleVertexTargets* targets,
                                   ParticleThreadStart start = nullptr);
// Stops the workers (quit flag and a last generation, then join) and frees the pool. Null:
// nothing.
void particle_pool_delete(ParticlePool* pool);

// Adds one particle (position, velocity: x y z read; colour: r g b read) to the last list in use,
// opening the next free list when it is full; a full pool drops it silently. Main thread, workers
// parked.
void particle_pool_alloc(ParticlePool* pool, const Vec4& position, const Vec4& velocity,
                         const Vec4& colour);
// Takes one particle from the pool (main thread, workers parked): particle_pool_alloc on
// g_particle_pool; a full pool drops it silently, and nothing happens before the pool exists.
void particle_alloc(const Vec4& position, const Vec4& velocity, const Vec4& colour);
// 1 when the next alloc would be dropped; g_particle_pool's (1 when there is no pool).
int32_t particle_pool_is_full();
int32_t particle_pool_is_full_p(const ParticlePool* pool);
// Live particles: the sum of the counts of the lists in use.
int32_t particle_pool_live_count(const ParticlePool* pool);

// Ascending heap sort of n keys; n of 0 or 1 changes nothing.
void int_heap_sort(int32_t* keys, int32_t n);
void int_heap_sift_down(int32_t* keys, int32_t start, int32_t n);
// The keys put in ascending order, as int_heap_sort would, in two linear passes: they are a
// permutation (each list once, as its index in use or list_count + index free), so the order is
// every list in use by index, then every free list by index. Main thread, workers parked.
void particle_order_sort(ParticlePool& pool);
// The last order position, at most current_position, whose key is in use (keys sorted).
int32_t particle_order_find_current(const ParticlePool* pool);

}  // namespace title
