// world-particle-stress: frames of random bursts and deaths through the particle pool and its
// workers, checking each frame that the workers' counts sum to the live particles and that no
// written vertex keeps the sentinel the buffers were filled with. Prints the slowest hand-shake
// and how many took longer than a player would see pass (kVisibleStallMs).
// Usage: world-particle-stress [frames=100000] [workers=6]. Exit status 1 on the first mismatch.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "foundation/global_construction.h"
#include "render/device/physical_resources.h"
#include "foundation/frame_clock.h"
#include "world/particle_frame.h"
#include "world/particles.h"
#include "world/world_tunables.h"

namespace {

using namespace title;

// Read as a 32-bit float this pattern is a NaN, and a NaN never compares equal to itself, so the
// buffers are filled and checked as integers.
constexpr uint32_t kSentinel = 0x7FC0BEEFu;
// A hand-shake this long is a visible hitch: six frames at 60 Hz.
constexpr double kVisibleStallMs = 100.0;

// Walks the lists through order_keys up to and including current_position, so a position of -1
// gives 0. Life counts as alive by its sign bit alone: 0.0 is alive, -0.0 and -1.0 are dead. It
// must run before the hand-shake, whose result is compared with it.
int32_t AliveIn(const ParticlePool& pool) {
  int32_t alive = 0;
  for (int32_t u = 0; u <= pool.current_position; ++u) {
    const ParticleList& list = pool.lists[pool.order_keys[u]];
    for (int32_t i = 0; i < list.count; ++i) alive += std::signbit(list.particles[i].life) ? 0 : 1;
  }
  return alive;
}

}  // namespace

int main(int argc, char** argv) {
  // strtol gives 0 for text that is not a number, and the loop then runs no frames at all.
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  const int workers = argc > 2 ? static_cast<int>(std::strtol(argv[2], nullptr, 10)) : 6;
  const InitializerBlock blocks[] = {world_initializers()};
  globals_construct(blocks);
  frame_time = 1.0f / 60.0f;
  // One line buffer and one sprite buffer for each pair of frame slot and worker, stored at slot *
  // kParticleWorkers + w. The count follows kParticleWorkers, not the worker argument.
  for (uint32_t i = 0; i < kFrameSlots * kParticleWorkers; ++i) {
    particle_line_buffers[i] = vertex_buffer_create_physical(kParticleLineBufferBytes);
    particle_sprite_buffers[i] = vertex_buffer_create_physical(kParticleSpriteBufferBytes);
  }
  ParticlePool* pool = particle_pool_create(kParticleListCount, workers, &particle_vertex_targets);
  if (pool == nullptr) return 1;
  // The fixed seed makes the sequence of random draws the same on every run.
  std::mt19937 random(1);
  WorldSources sources{};
  double slowest_ms = 0.0;
  long visible_stalls = 0;
  for (long frame = 0; frame < frames; ++frame) {
    // Up to 3 bursts of at most 599 particles, so a frame adds no more than 1797.
    const int bursts = static_cast<int>(random() % 4);
    for (int b = 0; b < bursts; ++b) {
      const int count = static_cast<int>(random() % 600);
      const float x = static_cast<float>(random() % 800) - 400.0f;
      for (int i = 0; i < count; ++i) {
        // Angles run from 0 to 6.282 radians, about a full turn, and every particle leaves at
        // speed 3.
        const float a = static_cast<float>(random() % 6283) * 0.001f;
        particle_pool_alloc(pool, {x, 0.0f, 0.0f, 0.0f}, {3.0f * std::cos(a), 3.0f * std::sin(a), 0, 0},
                            {1.0f, 1.0f, 1.0f, 0.0f});
      }
    }
    for (int32_t u = 0; u <= pool->current_position; ++u) {
      ParticleList& list = pool->lists[pool->order_keys[u]];
      for (int32_t i = 0; i < list.count; ++i) {
        // Death is only a set sign bit here: list.count stays as it was, so the dead still sit
        // among the living when the workers start.
        if (random() % 97 == 0) list.particles[i].life = -1.0f;
      }
    }
    // Filling and scanning whole buffers is slow, so only frames 0, 1000, 2000 and so on are
    // checked: 100 of the default 100000.
    const bool check_vertices = frame % 1000 == 0;
    // The index moves before the fill, so the fill below and the scan after the hand-shake address
    // the same slot.
    particle_frame_index = (particle_frame_index + 1) % kFrameSlots;
    if (check_vertices) {
      for (uint32_t w = 0; w < kParticleWorkers; ++w) {
        const uint32_t slot = particle_frame_index * kParticleWorkers + w;
        for (D3DVertexBuffer* b : {particle_line_buffers[slot], particle_sprite_buffers[slot]}) {
          auto* f = reinterpret_cast<uint32_t*>(b->data);
          std::fill(f, f + b->length / 4, kSentinel);
        }
      }
    }
    const int32_t alive = AliveIn(*pool);
    // Only the hand-shake is timed; the bursts, the fill and the scan stay outside.
    const auto start = std::chrono::steady_clock::now();
    particle_pool_kick_and_wait(pool, sources);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > slowest_ms) slowest_ms = ms;
    if (ms > kVisibleStallMs) ++visible_stalls;
    int32_t written = 0;
    for (int32_t c : particle_counts) written += c;
    // Two separate totals must match the count taken beforehand: the sum over the workers, and the
    // pool's own.
    if (written != alive || particle_pool_live_count(pool) != alive) {
      std::printf("frame %ld: workers wrote %d, %d alive before, %d live after\n", frame, written,
                  alive, particle_pool_live_count(pool));
      return 1;
    }
    if (!check_vertices) continue;
    for (uint32_t w = 0; w < kParticleWorkers; ++w) {
      const uint32_t slot = particle_frame_index * kParticleWorkers + w;
      const auto* line = reinterpret_cast<const uint32_t*>(particle_line_buffers[slot]->data);
      const auto* sprite = reinterpret_cast<const uint32_t*>(particle_sprite_buffers[slot]->data);
      // Each particle covers 4 * 8 = 32 words in the line buffer and 4 * 7 = 28 in the sprite
      // buffer, so a worker that counted 10 has 320 and 280 words scanned. Words past that were
      // not claimed as written and may still hold the sentinel.
      for (int32_t i = 0; i < particle_counts[w] * 4 * 8; ++i) {
        if (line[i] == kSentinel) return std::printf("frame %ld: line sentinel\n", frame), 1;
      }
      for (int32_t i = 0; i < particle_counts[w] * 4 * 7; ++i) {
        if (sprite[i] == kSentinel) return std::printf("frame %ld: sprite sentinel\n", frame), 1;
      }
    }
  }
  particle_pool_delete(pool);
  std::printf(
      "%ld frames on %d workers: counts and vertices whole; slowest frame %.3f ms, %ld over %.0f "
      "ms\n",
      frames, workers, slowest_ms, visible_stalls, kVisibleStallMs);
  return 0;
}
