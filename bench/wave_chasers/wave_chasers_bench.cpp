// The chasers of the timed mode's waves: one frame's update and draw of 40 TailLeaders with their
// tails (960 objects), releasing all 40 tails at once, and the update and draw of 1,000 of each
// other class (SpinHomer, Dodger, Splitter, SplitterPiece) with one player to chase. Then the
// shielded enemies and the orbiter, 1,000 of each: the Inflaters also at their largest radius,
// where each one's shove pass reaches a few dozen neighbours.
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/bench_world.h"
#include "foundation/random.h"
#include "objects/roster/actor_globals.h"
#include "objects/enemies/arc_guard.h"
#include "objects/enemies/charger.h"
#include "objects/enemies/dodger.h"
#include "objects/enemies/inflater.h"
#include "objects/enemies/knockback_blob.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/spiral_orbiter.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/splitter_piece.h"
#include "objects/enemies/tail_leader.h"
#include "objects/type_ids.h"
#include "objects/world_alloc.h"

namespace {

using namespace title;

using bench_world::BenchPlayer;
using bench_world::DrawAll;
using bench_world::StepAll;

// The shipped data module and the actors' globals: once per process.
void WorldOnce() {
  // Google Benchmark calls a benchmark function several times while it settles the iteration
  // count, and a filter may run just one of them, so each one calls this itself. The flag keeps a
  // later call from constructing the actors' globals a second time.
  static bool ready = false;
  if (!ready) {
    for (const GlobalInitializer& i : actor_initializers()) i.construct();
    ready = true;
  }
  // Stays outside the guard and after the constructors, so the globals already exist when it runs.
  bench_world::WorldOnce();
}

// Fills rows from the lower x and y bounds, with integer division and remainder picking the row
// and column. With 40 per row and 25 rows the steps are 22.5 and 24, so index 999 (column 39, row
// 24) lands at (427.5, 276). Both `per_row` and `rows` must be non-zero.
Point2 GridPoint(int i, int per_row, int rows) {
  return {-450.0f + 900.0f * static_cast<float>(i % per_row) / static_cast<float>(per_row),
          -300.0f + 600.0f * static_cast<float>(i / per_row) / static_cast<float>(rows)};
}

// `count` objects made by `make`, past their appear phase (tails included), and one player.
void Populate(int count, const std::function<void(const Point2&)>& make) {
  // Clears whatever an earlier run left, so repeated calls don't add to the population.
  objects_delete_all();
  world_alloc<BenchPlayer>(Point2{0.0f, 0.0f});
  // The row count in the loop below rounds up: 1,000 objects give 1039 / 40 = 25 rows, and 40 give
  // 79 / 40 = 1. A count of zero makes `per_row` zero, but then the loop body with its divisions
  // never runs.
  const int per_row = count >= 40 ? 40 : count;
  for (int i = 0; i < count; ++i) make(GridPoint(i, per_row, (count + per_row - 1) / per_row));
  // Walks the list of all objects, not just what `make` was called for, because one call can
  // create a whole tail. The node with a null owner ends the list.
  for (ListNode* n = object_lists[kListAllObjects].next; n->owner != nullptr; n = n->next) {
    n->owner->flags &= ~static_cast<uint32_t>(kFlagAppearing);
  }
}

void MakeTail(const Point2& p) { world_alloc<TailLeader>(p); }

void BM_TailLeaders40Update(benchmark::State& state) {
  WorldOnce();
  Populate(40, MakeTail);
  for (auto _ : state) StepAll();
  // 24 objects per leader: the head and its 23 segments.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 40 * 24);
  objects_delete_all();
}
BENCHMARK(BM_TailLeaders40Update);

void BM_TailLeaders40Draw(benchmark::State& state) {
  WorldOnce();
  Populate(40, MakeTail);
  // These steps come before the timed loop, so they don't count towards the draw time.
  for (int i = 0; i < 60; ++i) StepAll();  // spread the tails out
  for (auto _ : state) DrawAll();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 40 * 24);
  objects_delete_all();
}
BENCHMARK(BM_TailLeaders40Draw);

// Killing all 40 heads in one frame: 40 releases of 23 segments, then the frame that follows.
void BM_TailLeaders40ReleaseAll(benchmark::State& state) {
  WorldOnce();
  for (auto _ : state) {
    // Each iteration kills its heads, so a new set has to be built with the clock stopped.
    state.PauseTiming();
    Populate(40, MakeTail);
    std::vector<TailLeader*> heads;
    // Gathers the heads first, so the timed loop doesn't walk a list that the kills may change.
    for (ListNode* n = object_lists[kListEntities].next; n->owner != nullptr; n = n->next) {
      // The type check is what makes the downcast valid, since the list can hold other entities.
      if (n->owner->type_id == kTypeTailLeader) heads.push_back(static_cast<TailLeader*>(n->owner));
    }
    state.ResumeTiming();
    for (TailLeader* h : heads) h->kill(KillInfo{h, nullptr, kCauseChain});
    StepAll();
  }
  // Counts released tails, not objects, so this rate can't be compared with the 960-object figures
  // above.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 40);
  objects_delete_all();
}
BENCHMARK(BM_TailLeaders40ReleaseAll);

void PerThousand(benchmark::State& state, const std::function<void(const Point2&)>& make,
                 bool draw) {
  WorldOnce();
  // Populated once per run: every iteration steps or draws the same objects, and update runs carry
  // their state forward. The 1,000 here must match the item count below, which leaves out the
  // player.
  Populate(1000, make);
  for (auto _ : state) {
    if (draw) {
      DrawAll();
    } else {
      StepAll();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
  objects_delete_all();
}

void MakeSpinHomer(const Point2& p) { world_alloc<SpinHomer>(p); }
void MakeDodger(const Point2& p) { world_alloc<Dodger>(p); }
void MakeSplitter(const Point2& p) { world_alloc<Splitter>(p); }
void MakePiece(const Point2& p) {
  // Each piece draws its own value from the shared generator, which Populate doesn't reseed, so
  // the values depend on earlier draws.
  world_alloc<SplitterPiece>(p, Point2{0.0f, 0.0f}, rng_float(game_rng, 6.28f),
                             splitter_piece_launch_speed);
}

void BM_SpinHomerUpdate(benchmark::State& s) { PerThousand(s, MakeSpinHomer, false); }
void BM_SpinHomerDraw(benchmark::State& s) { PerThousand(s, MakeSpinHomer, true); }
void BM_DodgerUpdate(benchmark::State& s) { PerThousand(s, MakeDodger, false); }
void BM_DodgerDraw(benchmark::State& s) { PerThousand(s, MakeDodger, true); }
void BM_SplitterUpdate(benchmark::State& s) { PerThousand(s, MakeSplitter, false); }
void BM_SplitterDraw(benchmark::State& s) { PerThousand(s, MakeSplitter, true); }
void BM_SplitterPieceUpdate(benchmark::State& s) { PerThousand(s, MakePiece, false); }
void BM_SplitterPieceDraw(benchmark::State& s) { PerThousand(s, MakePiece, true); }
BENCHMARK(BM_SpinHomerUpdate);
BENCHMARK(BM_SpinHomerDraw);
BENCHMARK(BM_DodgerUpdate);
BENCHMARK(BM_DodgerDraw);
BENCHMARK(BM_SplitterUpdate);
BENCHMARK(BM_SplitterDraw);
BENCHMARK(BM_SplitterPieceUpdate);
BENCHMARK(BM_SplitterPieceDraw);

void MakeCharger(const Point2& p) { charger_construct(p); }
void MakeInflater(const Point2& p) { inflater_construct(p); }
void MakeFullInflater(const Point2& p) {
  auto* i = static_cast<Inflater*>(inflater_construct(p));
  // Set once while populating and not renewed between iterations. A null result from the
  // constructor is skipped.
  if (i != nullptr) i->radius = inflater_max_radius;
}
void MakeArcGuard(const Point2& p) { arc_guard_construct(p); }
void MakeBlob(const Point2& p) { knockback_blob_construct(p); }
void MakeOrbiter(const Point2& p) { spiral_orbiter_construct(p); }

void BM_ChargerUpdate(benchmark::State& s) { PerThousand(s, MakeCharger, false); }
void BM_ChargerDraw(benchmark::State& s) { PerThousand(s, MakeCharger, true); }
void BM_InflaterUpdate(benchmark::State& s) { PerThousand(s, MakeInflater, false); }
void BM_InflaterAtLargestRadiusUpdate(benchmark::State& s) {
  PerThousand(s, MakeFullInflater, false);
}
void BM_ArcGuardUpdate(benchmark::State& s) { PerThousand(s, MakeArcGuard, false); }
void BM_KnockbackBlobUpdate(benchmark::State& s) { PerThousand(s, MakeBlob, false); }
void BM_SpiralOrbiterUpdate(benchmark::State& s) { PerThousand(s, MakeOrbiter, false); }
BENCHMARK(BM_ChargerUpdate);
BENCHMARK(BM_ChargerDraw);
BENCHMARK(BM_InflaterUpdate);
BENCHMARK(BM_InflaterAtLargestRadiusUpdate);
BENCHMARK(BM_ArcGuardUpdate);
BENCHMARK(BM_KnockbackBlobUpdate);
BENCHMARK(BM_SpiralOrbiterUpdate);

}  // namespace
