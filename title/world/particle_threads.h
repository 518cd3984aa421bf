// The particle workers' threads and hand-shake, as the pool uses them.
#pragma once

#include <cstdint>

#include "world/particle_pool.h"

namespace title {

// Starts workers 0..count-1 with `start`. A worker that cannot start is logged by index, the
// ones already started are stopped and joined, and the result is false.
bool particle_workers_start(ParticlePool& pool, int32_t count, ParticleThreadStart start);
// Sets the quit flag under the lock, wakes every worker and joins each started one; the thread
// words end cleared. Harmless when none runs.
void particle_workers_stop(ParticlePool& pool);
// The body of each worker: pin, flush-to-zero, then ready report, wait for the release, work,
// done report, wait for the flag to clear, until the quit flag is set.
uint32_t worker_thread_main(void* record);
// The main thread's side: release the workers for one frame and wait until all have reported
// done. A wait past the pool's slow limit logs a warning naming the missing workers, one past its
// stall limit an error naming them again; either way it keeps waiting.
void particle_workers_release_and_wait(ParticlePool& pool);

}  // namespace title
