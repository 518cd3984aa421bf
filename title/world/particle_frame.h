// The particle frame: six workers, released once per frame by the main thread through a
// generation word and waited for through a count of those still working. Each updates the shares
// of the particle lists it claims (writing their vertices straight into each share's buffers of
// the frame's set); worker 0 then runs the debris, the floating texts and the background points;
// then each integrates the grid rows it claims. Shares and rows are claimed first from the
// worker's own band (world/work_bands.h). The main thread does nothing else while they run;
// everything they read was prepared before the release and everything they wrote is complete
// when the frame returns.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"
#include "world/particle_pool.h"
#include "world/world_sources.h"

namespace title {

struct ParticleVertexTargets {
  D3DVertexBuffer** line_buffers;    // kFrameSlots x 6, LineVertex (32 bytes)
  D3DVertexBuffer** sprite_buffers;  // kFrameSlots x 6, SpriteVertex (28 bytes)
  uint32_t* frame_index;             // the set this frame fills
  int32_t* counts;                   // 6: particles each share wrote this frame
};

// The renderer's buffers and counts (world/particles.h) as the title's pool writes them.
extern ParticleVertexTargets particle_vertex_targets;

inline constexpr uint32_t kParticleLineBufferBytes = 0x400000;    // 4 vertices x 32 x 32,768
inline constexpr uint32_t kParticleSpriteBufferBytes = 0x380000;  // 4 vertices x 28 x 32,768
inline constexpr int32_t kTitleParticleWorkers = 6;

// Start-up: the 36 vertex buffers, then the pool with its six workers, whose extra work is the
// grid share and worker 0's tasks. False (each failure logged by name) when anything is missing.
bool particle_system_start();
// The frame index steps to the next set, then one released frame of the title's pool.
void particle_pool_run_frame();
// One frame of `pool`: the influence table from `sources`, release, wait for all, sort the keys,
// find the current position. A light frame (ParticleFrameHooks::light) runs on the calling
// thread alone, as the only worker, and the workers sleep on. Main thread.
void particle_pool_kick_and_wait(ParticlePool* pool, const WorldSources& sources);
// The first 16 pull and pulse points of the active Attractors.
void particle_influences_gather(ParticleInfluenceTable& table, const WorldSources& sources);
// The shares worker `worker` of `workers` claims, each with its lists and vertices (called by the
// worker threads, or by the main thread alone as worker 0 of 1).
void particle_worker_update_lists(ParticlePool& pool, int32_t worker, int32_t workers);
// What one worker does in a released frame: its shares, worker 0's tasks, its part of the
// shared work.
void particle_worker_frame(ParticlePool& pool, int32_t worker, int32_t workers);
// The first order position of `share` (0..kParticleShares; the last gives the end) when
// `positions` lists are in use: equal ranges, fixed by the positions alone.
int32_t particle_share_begin(int32_t share, int32_t positions);
// The orderly end: the title pool's workers released with the quit flag and joined, then the
// pool freed. Before the globals, the buffers and the device go. Harmless when never started.
void particle_system_stop();

inline constexpr float pulse_strength_hit = 2.0f;
inline constexpr float pulse_strength_fed = 0.5f;

}  // namespace title
