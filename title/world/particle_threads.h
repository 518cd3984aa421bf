// The particle workers' threads and hand-shake, as the pool uses them.
#pragma once

#include <cstdint>

#include "world/particle_pool.h"

namespace title {

// Starts workers 0..count-1 with `start`, count first cut to the cores the process may use. A
// worker that cannot start is logged by index, the ones already started are stopped and joined,
// and the result is false.
bool particle_workers_start(ParticlePool& pool, int32_t count, ParticleThreadStart start);
// Sets the quit flag, releases one last generation and joins each started worker; the thread
// words end cleared. Harmless when none runs. Never while a frame is released.
void particle_workers_stop(ParticlePool& pool);
// The body of each worker: flush-to-zero, then wait for the next generation, work, count
// `pending` down, until the quit flag is set. Workers are not pinned: the system places them.
uint32_t worker_thread_main(void* record);
// The main thread's side: release the workers for one frame (one generation) and wait until
// every worker has finished it. A wait past the pool's slow limit logs a warning naming the missing workers, one past its
// stall limit an error naming them again; either way it keeps waiting.
void particle_workers_release_and_wait(ParticlePool& pool);

}  // namespace title
