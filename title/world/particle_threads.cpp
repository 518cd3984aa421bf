#include "world/particle_threads.h"

#include <cstdio>

#include "foundation/diag.h"
#include "runtime/kernel/crt.h"
#include "runtime/kernel/log.h"
#include "runtime/kernel/threads.h"
#include "world/particle_frame.h"

namespace title {

namespace k = zev::kernel;

namespace {

uint32_t all_workers_mask(const ParticlePool& pool) { return (1u << pool.worker_count) - 1u; }

// Under the lock: one report from `index`, and everyone waiting for reports is woken.
void report(ParticlePool& pool, int32_t index) {
  ++pool.reported_count;
  pool.reported_mask |= 1u << index;
  condvar_signal(&pool.reported_cv);
}

// The numbers of the workers that have not reported in this phase, as "0 3 5".
void missing_worker_names(const ParticlePool& pool, char (&names)[32]) {
  const uint32_t missing = all_workers_mask(pool) & ~pool.reported_mask;
  int32_t at = 0;
  for (int32_t i = 0; i < pool.worker_count; ++i) {
    if ((missing & (1u << i)) == 0) continue;
    names[at++] = static_cast<char>('0' + i);
    names[at++] = ' ';
  }
  names[at > 0 ? at - 1 : 0] = '\0';
}

// Under the lock: waits until every worker has reported in this phase. A wait past the slow limit
// warns once, one past the stall limit reports an error once; it goes on waiting either way: a
// worker that never comes is a fault to see in the log, not one to paper over. The waited time
// is counted in whole timed-out slices (the title reads no clock), so it errs on the short side.
void wait_for_reports(ParticlePool& pool, const char* phase) {
  const uint32_t slice_ms = pool.handshake_slow_ms > 0 ? pool.handshake_slow_ms : 1;
  uint32_t waited_ms = 0;
  bool warned = false;
  bool stalled = false;
  while (pool.reported_count < pool.worker_count) {
    const bool woken = condvar_wait(&pool.reported_cv, &pool.lock, slice_ms);
    if (woken || pool.reported_count >= pool.worker_count) continue;
    waited_ms += slice_ms;
    char names[32] = {};
    if (!warned) {
      warned = true;
      missing_worker_names(pool, names);
      TITLE_LOG_WARN(title_log_category(),
                     "particle hand-shake slow: over %u ms waiting for %s reports; missing "
                     "workers: %s",
                     waited_ms, phase, names);
    }
    if (!stalled && waited_ms >= pool.handshake_stall_ms) {
      stalled = true;
      missing_worker_names(pool, names);
      TITLE_LOG_ERROR(title_log_category(),
                      "particle hand-shake stalled over %u ms waiting for %s reports; missing "
                      "workers: %s",
                      waited_ms, phase, names);
    }
  }
}

// Under the lock: waits while start_flag equals `parked_value`; true when the quit flag ends it.
bool park_while(ParticlePool& pool, uint8_t parked_value) {
  while (pool.start_flag == parked_value && pool.quit_flag == 0) {
    condvar_wait_wrapper(&pool.start_cv);
  }
  return pool.quit_flag != 0;
}

}  // namespace

uint32_t worker_thread_main(void* parameter) {
  auto& record = *static_cast<WorkerRecord*>(parameter);
  ParticlePool& pool = *record.pool;
  k::XSetThreadProcessor(k::kCurrentThreadHandle, static_cast<uint32_t>(record.index));
  // The grid's decaying velocities and the fading particles run into denormals.
  k::crt::_controlfp(k::crt::kDnFlush, k::crt::kMcwDn);
  for (;;) {
    mutex_wait(&pool.lock);
    report(pool, record.index);
    const bool quit_ready = park_while(pool, 0);
    mutex_release(&pool.lock);
    if (quit_ready) return 0;

    particle_worker_update_lists(pool, record);
    if (pool.hooks.shared != nullptr) pool.hooks.shared(pool.hooks.context);
    if (record.index == 0 && pool.hooks.worker0 != nullptr) pool.hooks.worker0(pool.hooks.context);

    mutex_wait(&pool.lock);
    report(pool, record.index);
    const bool quit_done = park_while(pool, 1);
    mutex_release(&pool.lock);
    if (quit_done) return 0;
  }
}

bool particle_workers_start(ParticlePool& pool, int32_t count, ParticleThreadStart start) {
  for (int32_t i = 0; i < count; ++i) {
    WorkerRecord& record = pool.workers[i];
    record.index = i;
    record.pool = &pool;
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
  if (pool.lock != 0) {
    mutex_wait(&pool.lock);
    pool.quit_flag = 1;
    condvar_signal(&pool.start_cv);
    mutex_release(&pool.lock);
  }
  for (WorkerRecord& record : pool.workers) thread_join(&record.thread, 1);
}

void particle_workers_release_and_wait(ParticlePool& pool) {
  mutex_wait(&pool.lock);
  wait_for_reports(pool, "ready");
  pool.reported_count = 0;
  pool.reported_mask = 0;
  pool.start_flag = 1;
  condvar_signal(&pool.start_cv);
  wait_for_reports(pool, "done");
  pool.reported_count = 0;
  pool.reported_mask = 0;
  pool.start_flag = 0;
  condvar_signal(&pool.start_cv);
  mutex_release(&pool.lock);
}

}  // namespace title
