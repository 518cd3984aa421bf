// The particle pool's per-frame cost: release six workers through the condition variable and wait
// until all six report done, with no work in between. Measured with the process held to 2 and to
// 8 cores (fewer when the machine has fewer), since the pool pins six workers whatever exists.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <vector>

#include "runtime/kernel/threads.h"
#include "foundation/sync_wrappers.h"

namespace title {
namespace {

namespace k = zev::kernel;

constexpr int kWorkers = 6;

struct Pool {
  HandleWord mutex = 0;
  CondVar start;
  CondVar done;
  int round = 0;  // guarded by mutex; -1 stops the workers
  int finished = 0;
  HandleWord threads[kWorkers] = {};
};

uint32_t Worker(void* p) {
  Pool& pool = *static_cast<Pool*>(p);
  int seen = 0;
  for (;;) {
    mutex_wait(&pool.mutex);
    while (pool.round == seen) condvar_wait(&pool.start, &pool.mutex, k::kInfinite);
    seen = pool.round;
    if (seen < 0) {
      mutex_release(&pool.mutex);
      return 0;
    }
    pool.finished += 1;
    condvar_signal(&pool.done);
    mutex_release(&pool.mutex);
  }
}

// Holds the calling thread (and the threads it starts) to the first n allowed cores.
cpu_set_t RestrictToCores(int n) {
  cpu_set_t old_set;
  pthread_getaffinity_np(pthread_self(), sizeof old_set, &old_set);
  cpu_set_t set;
  CPU_ZERO(&set);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
    if (CPU_ISSET(cpu, &old_set)) {
      CPU_SET(cpu, &set);
      ++taken;
    }
  }
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  return old_set;
}

void BM_CondVarReleaseAndWaitForAll(benchmark::State& state) {
  const cpu_set_t old_set = RestrictToCores(static_cast<int>(state.range(0)));
  Pool pool;
  mutex_create(&pool.mutex);
  condvar_clear(&pool.start);
  condvar_clear(&pool.done);
  condvar_create(&pool.start, &pool.mutex);
  condvar_create(&pool.done, &pool.mutex);
  for (HandleWord& t : pool.threads) thread_start(&t, Worker, &pool, 0);

  for (auto _ : state) {
    mutex_wait(&pool.mutex);
    pool.round += 1;
    pool.finished = 0;
    mutex_release(&pool.mutex);
    condvar_signal(&pool.start);
    mutex_wait(&pool.mutex);
    while (pool.finished < kWorkers) condvar_wait(&pool.done, &pool.mutex, k::kInfinite);
    mutex_release(&pool.mutex);
  }

  mutex_wait(&pool.mutex);
  pool.round = -1;
  mutex_release(&pool.mutex);
  condvar_signal(&pool.start);
  for (HandleWord& t : pool.threads) thread_join(&t, 1);
  condvar_destroy(&pool.start);
  condvar_destroy(&pool.done);
  handle_close_and_clear(&pool.mutex);
  pthread_setaffinity_np(pthread_self(), sizeof old_set, &old_set);
}
BENCHMARK(BM_CondVarReleaseAndWaitForAll)->ArgName("cores")->Arg(2)->Arg(8)->UseRealTime();

}  // namespace
}  // namespace title
