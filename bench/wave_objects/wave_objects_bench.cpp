// CPU time of the Attractor's field, its cascades and overloads, the gate crossing pass, and the
// updates of the Attractor, the gate posts and the Tumbler. Set-up and clean-up are not timed.
// The shapes are not loaded here, so kills make no debris.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/sides.h"
#include "objects/enemies/attractor.h"
#include "objects/enemies/attractor_field.h"
#include "objects/cell_grids.h"
#include "objects/enemies/chaser.h"
#include "objects/enemies/gate_crossing.h"
#include "objects/enemies/gate_post.h"
#include "objects/player_base.h"
#include "objects/enemies/tumbler.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace {

using title::Point2;

void ResetWorld() {
  title::objects_delete_all();
  for (auto& s : title::game_state.sides) {
    s = {};
    s.multiplier = 1;
    s.next_milestone = 10;
    s.next_life_score = s.next_bomb_score = 100000;
  }
  for (auto& s : title::game_state.slots) s = {};
  title::game_state.side_count = title::game_state.slot_count = 1;
  title::cell_grids_create();
  title::rng_seed(title::game_rng, 7);
  title::frame_time = 1.0f / 60.0f;
  title::attractor_start_mass.value = 6;
  title::attractor_mass_limit.value = 12;
  title::gate_post_tether_length.value = 110.0f;
  title::gate_post_spin_speed.value = 1.5f;
  title::gate_post_damping.value = 0.9f;
  title::gate_post_wander_step.value = 1.5f;
  title::gate_post_wander_decay.value = 0.97f;
  title::gate_combo_window.value = 3.0f;
  title::tumbler_step_interval.value = 1.0f;
}

// A point of a ring of `count` around the origin, `radius` out.
Point2 Ring(int i, int count, float radius) {
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
  return {radius * std::cos(a), radius * std::sin(a)};
}

title::Attractor* AwakeAttractor(Point2 at, int32_t mass) {
  auto* a = title::world_alloc<title::Attractor>(at);
  a->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
  a->active = 1;
  a->mass = mass;
  return a;
}

// Sixteen to a row, 60 apart in both directions, centred on the origin.
Point2 Grid(int i) {
  return {-450.0f + 60.0f * static_cast<float>(i % 16),
          -210.0f + 60.0f * static_cast<float>(i / 16)};
}

void AllObjects(std::vector<title::GameObject*>& out) {
  out.clear();
  const title::ObjectList& all = title::object_lists[title::kListAllObjects];
  for (title::ListNode* n = all.next; n != &all; n = n->next) out.push_back(n->owner);
}

// One pull of an active Attractor with N non-harmful entities and 200 shots in reach.
void BM_AttractorPull(benchmark::State& state) {
  ResetWorld();
  title::Attractor* a = AwakeAttractor({0.0f, 0.0f}, 6);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* c = title::world_alloc<title::Chaser>(Ring(i, n, 40.0f + static_cast<float>(i % 200)));
    c->flags &= ~static_cast<uint32_t>(title::kFlagAppearing | title::kFlagHarmful);
  }
  for (int i = 0; i < 200; ++i) {
    title::bullet_spawn(Ring(i, 200, 60.0f + static_cast<float>(i)), {0.0f, 0.0f},
                        title::kBulletEnemy, 0, 0.0f, 300.0f);
  }
  for (auto _ : state) title::attractor_pull(*a);
  state.SetItemsProcessed(state.iterations() * (n + 200));
  ResetWorld();
}
BENCHMARK(BM_AttractorPull)->Arg(50)->Arg(200)->Arg(800);

// One hit's push over N objects of the all-objects list.
void BM_AttractorRepel(benchmark::State& state) {
  ResetWorld();
  title::Attractor* a = AwakeAttractor({0.0f, 0.0f}, 6);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* c = title::world_alloc<title::Chaser>(Ring(i, n, 20.0f + static_cast<float>(i % 400)));
    c->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
  }
  for (auto _ : state) title::attractor_repel(*a);
  state.SetItemsProcessed(state.iterations() * n);
  ResetWorld();
}
BENCHMARK(BM_AttractorRepel)->Arg(1000)->Arg(5000);

// A chain of N one-unit Attractors, each in reach of the next one's Blast, set off by one hit:
// the time, the deepest sweep queue, the allocations and the pickups of the whole cascade.
void BM_AttractorCascade(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  size_t depth = 0;
  uint64_t allocations = 0;
  int64_t pickups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    auto* player = title::world_alloc<title::PlayerBase>(Point2{0.0f, 300.0f}, "");
    std::vector<title::Attractor*> chain;
    for (int i = 0; i < n; ++i) {
      // Twenty to a row, 20 apart, rows 20 apart: every Blast's first step reaches a neighbour.
      const float x = -200.0f + 20.0f * static_cast<float>(i % 20);
      const float y = -200.0f + 20.0f * static_cast<float>(i / 20);
      chain.push_back(AwakeAttractor({x, y}, 1));
    }
    title::blast_sweep_peak_reset();
    const uint64_t before = title::world_alloc_count();
    state.ResumeTiming();
    chain.front()->hit({player, player, title::kCauseProjectile});
    state.PauseTiming();
    depth = title::blast_sweep_peak_depth();
    allocations = title::world_alloc_count() - before;
    pickups = 0;
    for (title::ListNode* m = title::object_lists[title::kListPickups].next; m->owner != nullptr;
         m = m->next) {
      ++pickups;
    }
    state.ResumeTiming();
  }
  state.counters["peak_depth"] = static_cast<double>(depth);
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["pickups"] = static_cast<double>(pickups);
  ResetWorld();
}
BENCHMARK(BM_AttractorCascade)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// An overload: cue, three rings of WobbleChasers.
void BM_AttractorOverload(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    title::Attractor* a = AwakeAttractor({0.0f, 0.0f}, 13);
    state.ResumeTiming();
    a->update();
  }
  ResetWorld();
}
BENCHMARK(BM_AttractorOverload);

// N Attractors past their limit in one update pass, each overloading into its three rings of
// WobbleChasers, then the next pass: the Attractors go and every WobbleChaser takes its first step.
void BM_AttractorOverloadBursts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  uint64_t allocations = 0;
  std::vector<title::GameObject*> objects;
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    std::vector<title::Attractor*> crowd;
    for (int i = 0; i < n; ++i) crowd.push_back(AwakeAttractor(Grid(i), 13));
    const uint64_t before = title::world_alloc_count();
    state.ResumeTiming();
    for (title::Attractor* a : crowd) a->update();
    AllObjects(objects);
    for (title::GameObject* o : objects) o->update();
    title::objects_delete_deferred();
    state.PauseTiming();
    allocations = title::world_alloc_count() - before;
    state.ResumeTiming();
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  ResetWorld();
}
BENCHMARK(BM_AttractorOverloadBursts)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A chain of Blasts over frames: N one-unit Attractors 60 apart, so a Blast reaches its
// neighbours only as it grows; one hit sets it off and every frame updates the Blasts until the
// last has reached its full size. Counters: the frames, the Blasts made, the deepest sweep queue.
void BM_BlastChainOverFrames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int64_t frames = 0;
  int64_t blasts = 0;
  size_t depth = 0;
  std::vector<title::GameObject*> growing;
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    auto* player = title::world_alloc<title::PlayerBase>(Point2{0.0f, 300.0f}, "");
    std::vector<title::Attractor*> chain;
    for (int i = 0; i < n; ++i) chain.push_back(AwakeAttractor(Grid(i), 1));
    title::blast_sweep_peak_reset();
    frames = 0;
    blasts = 0;
    state.ResumeTiming();
    chain.front()->hit({player, player, title::kCauseProjectile});
    for (;;) {
      // The frame's Blasts as they stand: one made during the pass waits for the next frame.
      growing.clear();
      const title::ObjectList& list = title::object_lists[title::kListBlasts];
      for (title::ListNode* m = list.next; m->owner != nullptr; m = m->next) {
        growing.push_back(m->owner);
      }
      if (growing.empty()) break;
      for (title::GameObject* b : growing) b->update();
      title::objects_delete_deferred();
      ++frames;
      blasts = std::max<int64_t>(blasts, static_cast<int64_t>(growing.size()));
    }
    state.PauseTiming();
    depth = title::blast_sweep_peak_depth();
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["peak_blasts"] = static_cast<double>(blasts);
  state.counters["peak_depth"] = static_cast<double>(depth);
  ResetWorld();
}
BENCHMARK(BM_BlastChainOverFrames)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The crossing pass with 50 pairs and four players, none crossing.
void BM_GatePostsUpdate(benchmark::State& state) {
  ResetWorld();
  for (int i = 0; i < 50; ++i) {
    title::gate_post_pair_create(Ring(i, 50, 300.0f));
  }
  title::game_state.slot_count = 4;
  for (int p = 0; p < 4; ++p) {
    auto* ship = title::world_alloc<title::PlayerBase>(Ring(p, 4, 30.0f), "");
    ship->slot = p;
  }
  for (auto _ : state) title::gate_posts_update();
  ResetWorld();
}
BENCHMARK(BM_GatePostsUpdate);

// One crossing in a crowd of 300 enemies around the gate: two gate Blasts, the combo, two kills.
void BM_GateCrossingInACrowd(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ResetWorld();
    for (int i = 0; i < 300; ++i) {
      const Point2 at = Ring(i, 300, 20.0f + static_cast<float>(i % 150));
      auto* c = title::world_alloc<title::Chaser>(at);
      c->flags &= ~static_cast<uint32_t>(title::kFlagAppearing);
    }
    auto* leader = title::gate_post_pair_create({0.0f, 0.0f});
    leader->position = {-55.0f, 0.0f};
    leader->partner->position = {55.0f, 0.0f};
    title::world_alloc<title::PlayerBase>(Point2{0.0f, 2.0f}, "");
    state.ResumeTiming();
    title::gate_posts_update();
  }
  ResetWorld();
}
BENCHMARK(BM_GateCrossingInACrowd)->Unit(benchmark::kMicrosecond);

// Update per 1,000 of each class, spread over the arena (the gate posts in 500 pairs).
Point2 Spread(int i) {
  const float x = -450.0f + 30.0f * static_cast<float>(i % 30);
  return {x, -250.0f + 15.0f * static_cast<float>(i / 30)};
}
void MakeAttractor(int i) { title::world_alloc<title::Attractor>(Spread(i)); }
void MakeTumbler(int i) { title::world_alloc<title::Tumbler>(Spread(i)); }
void MakeGatePair(int i) {
  if (i % 2 == 0) title::gate_post_pair_create(Spread(i));
}

void BM_UpdateThousand(benchmark::State& state, void (*make)(int)) {
  ResetWorld();
  for (int i = 0; i < 1000; ++i) make(i);
  std::vector<title::GameObject*> objects;
  AllObjects(objects);
  for (auto _ : state) {
    for (title::GameObject* o : objects) o->update();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(objects.size()));
  ResetWorld();
}
BENCHMARK_CAPTURE(BM_UpdateThousand, attractor, MakeAttractor);
BENCHMARK_CAPTURE(BM_UpdateThousand, tumbler, MakeTumbler);
BENCHMARK_CAPTURE(BM_UpdateThousand, gate_post, MakeGatePair);

}  // namespace
