// The world of the Spinner, dividing pair, chain, child spawner and capture zone tests: the wave
// world (grids, sides, seeded generator, call recorder) with these classes' tunables at their
// defaults, and helpers that wake objects past their appear phase.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/game/attractor_fixtures.h"
#include "tests/game/objects_two_defaults.h"

namespace prismora::test {

inline void Wake(title::GameObject& o) { o.flags &= ~static_cast<uint32_t>(title::kFlagAppearing); }

// Objects waiting in the deferred-delete queue, most recently queued first.
inline std::vector<title::GameObject*> QueuedForDeletion() {
  std::vector<title::GameObject*> out;
  for (title::GameObject* o = title::deferred_delete_head; o != nullptr; o = o->deferred_next) {
    out.push_back(o);
  }
  return out;
}

// How many words `before` must draw to reach the generator's current state; -1 beyond `limit`.
inline int WordsDrawnSince(title::MtRandom before, int limit = 200) {
  for (int n = 0; n <= limit; ++n) {
    if (std::memcmp(&before, &title::game_rng, sizeof before) == 0) return n;
    title::rng_next_u32(before);
  }
  return -1;
}

class ObjectsTwoWorld : public WaveWorld {
 protected:
  void SetUp() override {
    WaveWorld::SetUp();
    ObjectsTwoTunablesAtDefaults();
  }
  void TearDown() override {
    WaveWorld::TearDown();
    EXPECT_EQ(title::dividing_pair_live_count, 0);
    EXPECT_EQ(title::spinner_count, 0);
  }
};

}  // namespace prismora::test
