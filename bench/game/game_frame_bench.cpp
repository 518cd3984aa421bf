// The game flow's per-frame cost: the session input and step of a playing frame, the game update
// with 0, 200 and 1,000 objects (no particle workers started, so without the particle step), and
// the frame of an appear burst. The objects have no shapes loaded: this is the flow's own cost and
// the objects' steps, not their drawing.
#include <benchmark/benchmark.h>

#include "bench/game/claimed_game.h"

#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "flow/frame_steps.h"
#include "flow/game_flow.h"
#include "flow/game_setup.h"
#include "objects/game_state.h"
#include "flow/session.h"
#include "objects/enemies/chaser.h"
#include "objects/object_lists.h"
#include "objects/player_base.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace {

using namespace title;

class Ship : public PlayerBase {
 public:
  Ship() : PlayerBase(Point2{0.0f, 0.0f}, "Player") { flags &= ~kFlagAppearing; }
  void update() override {}
  void harmful_touch(GameObject*) override {}
};

// A mode-1 game claimed by pad 0, with no enemies.
void StartGame() { bench_game::start_claimed_game(mode_start_1); }

void BM_SessionInputAndStep(benchmark::State& state) {
  StartGame();
  for (auto _ : state) controls_map_from_pad();
  benchmark::DoNotOptimize(session.state);
}
BENCHMARK(BM_SessionInputAndStep);

// Out of a game, so no ship joins and the Chasers, with nobody to chase, all stay.
void BM_GameFrameUpdate(benchmark::State& state) {
  StartGame();
  objects_delete_all();
  session.state = kSessionNone;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto* c = world_alloc<Chaser>(Point2{static_cast<float>(i % 40) * 20.0f - 400.0f,
                                         static_cast<float>(i / 40) * 10.0f - 250.0f});
    if (c != nullptr) c->flags &= ~kFlagAppearing;
  }
  int64_t live = 0;
  for (auto _ : state) game_frame_update();
  for (const ListNode* n = object_lists[kListAllObjects].next; n->owner != nullptr; n = n->next) {
    live += n->owner->dead() ? 0 : 1;
  }
  state.counters["objects_left"] = static_cast<double>(live);
  objects_delete_all();
}
BENCHMARK(BM_GameFrameUpdate)->Arg(0)->Arg(200)->Arg(1000);

void BM_AppearBurstFrame(benchmark::State& state) {
  StartGame();
  Ship* ship = world_alloc<Ship>();
  for (auto _ : state) {
    ship->flags |= kFlagAppearing;
    appearing_last_frame = 0;
    appear_burst_step();
  }
  objects_delete_all();
}
BENCHMARK(BM_AppearBurstFrame);

}  // namespace
