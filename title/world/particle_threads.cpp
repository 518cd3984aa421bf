#include "world/particle_threads.h"

#include <cstdio>

#include "foundation/diag.h"
#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/sync.h"
#include "runtime/kernel/threads.h"
#include "world/particle_frame.h"

namespace title {

namespace k = zev::kernel;

namespace {

// Tests of a hand-shake word before a thread sleeps on it (a pause each, some tens of cycles to
// a few hundred). The title thread usually finds the last worker done within its spin in a light
// frame, where a sleep and a wake cost a system call on each side and a scheduling delay; a
// worker's next release comes a frame later in a game, so its spin is short: a longer one only
// burns a core that another thread could use, and counts against the frame's CPU time.
constexpr int32_t kTitleSpinTests = 1000;
constexpr int32_t kWorkerSpinTests = 200;
// A pause costs tens to over a hundred nanoseconds, so a spin that ends asleep anyway is that
// many microseconds of a core for nothing: a wait that outlasted its spin (a heavy frame, or a
// paced game's next release, a whole frame away) spins only this long the next time, and the
// whole spin comes back once a short one sufficed.
constexpr int32_t kShortSpinTests = 30;

int32_t next_spin(bool sufficed, int32_t full) {
  return sufficed ? full : (full < kShortSpinTests ? full : kShortSpinTests);
}

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

uint32_t all_workers_mask(const ParticlePool& pool) { return (1u << pool.worker_count) - 1u; }

// The numbers of the workers that have not finished this frame, as "0 3 5".
void missing_worker_names(const ParticlePool& pool, char (&names)[32]) {
  const uint32_t missing =
      all_workers_mask(pool) & ~pool.done_mask.load(std::memory_order_acquire);
  int32_t at = 0;
  for (int32_t i = 0; i < pool.worker_count; ++i) {
    if ((missing & (1u << i)) == 0) continue;
    names[at++] = static_cast<char>('0' + i);
    names[at++] = ' ';
  }
  names[at > 0 ? at - 1 : 0] = '\0';
}

// A worker's wait for the generation after `seen`: a short spin, then sleep on the word. The
// title thread wakes sleepers only when `sleepers` says there are any; counting in before the
// last test of the word (both sequentially consistent) means either the title thread sees the
// sleeper or the sleeper sees the new generation. The title thread wakes one sleeper, which wakes
// the others: the frame's thread pays for one wake, not one per worker. A sleeper stays counted
// until it has left the wait, so the first one woken sees every other still asleep.
uint32_t wait_for_generation(ParticlePool& pool, WorkerRecord& record, uint32_t seen) {
  const int32_t full = pool.spin_limit < kWorkerSpinTests ? pool.spin_limit : kWorkerSpinTests;
  const int32_t spins = record.spin < full ? record.spin : full;
  for (int32_t i = 0; i < spins; ++i) {
    const uint32_t now = pool.generation.load(std::memory_order_acquire);
    if (now != seen) {
      record.spin = next_spin(true, full);
      return now;
    }
    spin_pause();
  }
  record.spin = next_spin(false, full);
  bool slept = false;
  for (;;) {
    pool.sleepers.fetch_add(1);
    const uint32_t now = pool.generation.load();
    if (now == seen) {
      k::WaitOnAddress(&pool.generation, seen, k::kInfinite);
      slept = true;
    }
    pool.sleepers.fetch_sub(1);
    if (now != seen) {
      if (slept && pool.sleepers.load() != 0) k::WakeByAddressAll(&pool.generation);
      return now;
    }
  }
}

// The title thread's wait for every worker to finish this frame. A wait past the slow limit
// warns once, one past the stall limit reports an error once; it goes on waiting either way: a
// worker that never comes is a fault to see in the log, not one to paper over. The waited time
// is counted in whole timed-out sleeps (the title reads no clock), so it errs on the short side.
void wait_for_workers(ParticlePool& pool) {
  const int32_t spins = pool.title_spin < pool.spin_limit ? pool.title_spin : pool.spin_limit;
  for (int32_t i = 0; i < spins; ++i) {
    if (pool.pending.load(std::memory_order_acquire) == 0) {
      pool.title_spin = next_spin(true, pool.spin_limit);
      return;
    }
    spin_pause();
  }
  pool.title_spin = next_spin(false, pool.spin_limit);
  const uint32_t slice_ms = pool.handshake_slow_ms > 0 ? pool.handshake_slow_ms : 1;
  uint32_t waited_ms = 0;
  bool warned = false;
  bool stalled = false;
  pool.title_waiting.store(1);
  for (;;) {
    const uint32_t left = pool.pending.load();
    if (left == 0) break;
    if (k::WaitOnAddress(&pool.pending, left, slice_ms)) continue;
    waited_ms += slice_ms;
    char names[32] = {};
    if (!warned) {
      warned = true;
      missing_worker_names(pool, names);
      // A loaded machine is late now and then, and a player can do nothing about it: the log
      // keeps it, standard error does not. A stall is the fault worth an error.
      TITLE_LOG_INFO(title_log_category(),
                     "particle hand-shake slow: over %u ms waiting for done reports; missing "
                     "workers: %s",
                     waited_ms, names);
    }
    if (!stalled && waited_ms >= pool.handshake_stall_ms) {
      stalled = true;
      missing_worker_names(pool, names);
      TITLE_LOG_ERROR(title_log_category(),
                      "particle hand-shake stalled over %u ms waiting for done reports; missing "
                      "workers: %s",
                      waited_ms, names);
    }
  }
  pool.title_waiting.store(0, std::memory_order_relaxed);
}

// Bumps the generation (a frame or the quit) and wakes a worker that went to sleep; it wakes the
// others.
void release_generation(ParticlePool& pool) {
  pool.generation.fetch_add(1);
  if (pool.sleepers.load() != 0) k::WakeByAddressSingle(&pool.generation);
}

}  // namespace

uint32_t worker_thread_main(void* parameter) {
  auto& record = *static_cast<WorkerRecord*>(parameter);
  ParticlePool& pool = *record.pool;
  // No pin: a worker held to one core waits there behind whatever else the machine runs on it
  // (a real-time thread of another program leaves it a twentieth of the core), while the title
  // thread waits for every worker; left to the system it moves to a core that is free.

  // The grid's decaying velocities and the fading particles run into denormals.
  k::crt::_controlfp(k::crt::kDnFlush, k::crt::kMcwDn);
  // Generations start at 0 before any worker runs, and the title thread releases the next one
  // only after every worker has finished the last, so no worker misses or repeats a frame.
  uint32_t seen = 0;
  for (;;) {
    seen = wait_for_generation(pool, record, seen);
    if (pool.quit_flag.load(std::memory_order_acquire) != 0) return 0;

    particle_worker_frame(pool, record.index, pool.worker_count);

    pool.done_mask.fetch_or(1u << record.index, std::memory_order_relaxed);
    // After this the worker reads nothing of the frame: the title thread may start the next.
    if (pool.pending.fetch_sub(1) == 1 && pool.title_waiting.load() != 0) {
      k::WakeByAddressAll(&pool.pending);
    }
  }
}

bool particle_workers_start(ParticlePool& pool, int32_t count, ParticleThreadStart start) {
  // More workers than cores only take turns and wait on each other; the shares fix what is drawn,
  // so fewer workers change nothing but the time.
  const auto cores = static_cast<int32_t>(k::GetProcessCoreCount());
  if (count > cores) {
    TITLE_LOG_DEBUG(title_log_category(),
                    "particle pool: %d workers asked for, %d started (the cores this process may "
                    "use)",
                    count, cores);
    count = cores;
  }
  // Spinning pays only when every worker and the title thread have a core of their own.
  pool.spin_limit = cores > count ? kTitleSpinTests : 0;
  pool.title_spin = pool.spin_limit;
  for (int32_t i = 0; i < count; ++i) {
    WorkerRecord& record = pool.workers[i];
    record.index = i;
    record.pool = &pool;
    record.spin = kWorkerSpinTests;
    // worker_count names the workers that exist, so a stop after a failure joins only those.
    pool.worker_count = i;
    if (!start(&record.thread, worker_thread_main, &record, 0)) {
      TITLE_LOG_ERROR(title_log_category(), "particle worker %d could not be started", i);
      particle_workers_stop(pool);
      return false;
    }
    char name[32];  // "particle worker " and any int
    std::snprintf(name, sizeof name, "particle worker %d", i);
    k::SetThreadName(record.thread, name);
  }
  pool.worker_count = count;
  return true;
}

void particle_workers_stop(ParticlePool& pool) {
  pool.quit_flag.store(1, std::memory_order_release);
  release_generation(pool);
  for (WorkerRecord& record : pool.workers) thread_join(&record.thread, 1);
}

void particle_workers_release_and_wait(ParticlePool& pool) {
  pool.done_mask.store(0, std::memory_order_relaxed);
  pool.pending.store(static_cast<uint32_t>(pool.worker_count), std::memory_order_relaxed);
  release_generation(pool);
  wait_for_workers(pool);
}

}  // namespace title
