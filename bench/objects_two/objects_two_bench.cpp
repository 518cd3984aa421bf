// CPU time of the swarms of child spawners at their cap, of a crowd of dividing pairs killed and
// deleted at once (every member clears the targets that point at it), and of a full chain's
// cascade from its first segment. Set-up and clean-up are not timed. The shapes are not loaded
// here, so kills make no debris.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/random.h"
#include "objects/cell_grids.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/child_spawner.h"
#include "objects/enemies/dividing_pair.h"
#include "objects/object_update.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "tests/game/objects_two_defaults.h"

namespace {

using title::Point2;

// An empty world with the grids, a fixed seed and frame time, and the tunables at their defaults
// (the pairs' cap raised so a large crowd can be built).
void ResetWorld() {
  title::objects_delete_all();
  title::cell_grids_create();
  title::rng_seed(title::game_rng, 7);
  title::frame_time = 1.0f / 60.0f;
  prismora::test::ObjectsTwoTunablesAtDefaults();
  title::dividing_pair_population_cap.value = 1000;
  title::chain_max_segments.value = 20;
}

void WakeAll() {
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (title::ListNode* n = all.next; n->owner != nullptr; n = n->next) {
    n->owner->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
  }
}

// One frame's update of N spawners with their 40 children each, apart from one another.
void BM_SpawnerSwarmsFrame(benchmark::State& state) {
  ResetWorld();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    title::child_spawner_construct({-300.0f + 200.0f * static_cast<float>(i), 0.0f});
  }
  WakeAll();
  int64_t objects = 0;
  for (auto _ : state) {
    objects = 0;
    const title::ObjectList& all = title::object_lists[title::kListAllObjects];
    for (title::ListNode* node = all.next; node->owner != nullptr; node = node->next) {
      title::object_update(*node->owner);
      ++objects;
    }
  }
  state.SetItemsProcessed(state.iterations() * objects);
  title::objects_delete_all();
}
BENCHMARK(BM_SpawnerSwarmsFrame)->Arg(1)->Arg(4);

// N linked pairs killed (one kill per pair) and the queue emptied.
void BM_DividingPairsKilledAndDeleted(benchmark::State& state) {
  ResetWorld();
  const int pairs = static_cast<int>(state.range(0));
  std::vector<title::DividingPair*> firsts;
  for (auto _ : state) {
    state.PauseTiming();
    title::objects_delete_all();  // the last round's kill markers
    firsts.clear();
    for (int i = 0; i < pairs; ++i) {
      const Point2 at{static_cast<float>(i % 40) * 20.0f - 400.0f,
                      static_cast<float>(i / 40) * 20.0f - 300.0f};
      title::GameObject* a = title::dividing_pair_construct(at);
      title::GameObject* b = title::dividing_pair_construct({at.x + 5.0f, at.y});
      title::dividing_pair_link(a, b);
      firsts.push_back(static_cast<title::DividingPair*>(a));
    }
    state.ResumeTiming();
    for (title::DividingPair* a : firsts) a->kill(title::KillInfo{a, a, title::kCauseBomb});
    title::objects_delete_deferred();
  }
  state.SetItemsProcessed(state.iterations() * pairs * 2);
  title::objects_delete_all();
}
BENCHMARK(BM_DividingPairsKilledAndDeleted)->Arg(32)->Arg(500)->Unit(benchmark::kMicrosecond);

// A 20-segment chain's cascade from its first segment, and the queue emptied.
void BM_ChainCascade(benchmark::State& state) {
  ResetWorld();
  for (auto _ : state) {
    state.PauseTiming();
    auto* root = static_cast<title::ChainRoot*>(title::chain_root_construct({0.0f, 0.0f}, 0.0f));
    root->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    for (int i = 0; i < 20; ++i) {
      root->grow_timer = 0.0f;
      root->update();
    }
    auto* first = static_cast<title::ChainSegment*>(root->segments.next->owner);
    state.ResumeTiming();
    first->kill(title::KillInfo{first, first, title::kCauseChain});
    title::objects_delete_deferred();
    state.PauseTiming();
    title::objects_delete_all();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChainCascade)->Unit(benchmark::kMicrosecond);

}  // namespace
