// The world's globals built once per test binary (tunables at their defaults, the hash geometry),
// and small builders the world's tests share.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/global_construction.h"
#include "foundation/random.h"
#include "render/device/physical_resources.h"
#include "foundation/frame_clock.h"
#include "world/particle_frame.h"
#include "world/particles.h"
#include "world/world_tunables.h"

namespace prismora::test::world {

inline void BuildWorldGlobalsOnce() {
  static const bool built = [] {
    const title::InitializerBlock blocks[] = {title::world_initializers()};
    const bool ok = title::globals_construct(blocks);
    title::frame_time = 1.0f / 60.0f;
    return ok;
  }();
  ASSERT_TRUE(built);
}

// Vertex buffers and counts the workers of a test pool write into (never freed: tests are short).
struct TestTargets {
  std::array<D3DVertexBuffer*, title::kFrameSlots * title::kParticleWorkers> lines{};
  std::array<D3DVertexBuffer*, title::kFrameSlots * title::kParticleWorkers> sprites{};
  uint32_t frame_index = 0;
  std::array<int32_t, title::kParticleWorkers> counts{};
  title::ParticleVertexTargets targets{};

  TestTargets() {
    for (auto& b : lines) b = title::vertex_buffer_create_physical(title::kParticleLineBufferBytes);
    for (auto& b : sprites) {
      b = title::vertex_buffer_create_physical(title::kParticleSpriteBufferBytes);
    }
    targets = {lines.data(), sprites.data(), &frame_index, counts.data()};
  }
  // Every float of every buffer set to a quiet NaN with a recognisable payload.
  void FillSentinel() {
    for (auto* set : {&lines, &sprites}) {
      for (D3DVertexBuffer* b : *set) {
        auto* f = static_cast<uint32_t*>(D3DVertexBuffer_Lock(b, 0, 0, 0));
        std::fill(f, f + b->length / 4, kSentinel);
        D3DVertexBuffer_Unlock(b);
      }
    }
  }
  static constexpr uint32_t kSentinel = 0x7FC0BEEFu;
};

// One set per test binary: 36 buffers of up to 4 MB are slow to make.
inline TestTargets& SharedTargets() {
  static TestTargets targets;
  return targets;
}

inline title::WorldSources& EmptySources() {
  static title::WorldSources sources{};
  return sources;
}

}  // namespace prismora::test::world
