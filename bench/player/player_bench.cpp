// CPU cost of the player and its neighbours per frame: the hit pass with 200 shots among 300
// enemies, the updates of 1000 enemies of each first class, one ship's update with the full
// exhaust, four bombs sweeping and drawing, and the allocations of steady seven-shot fire.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/frame_input.h"
#include "foundation/pad_reader.h"
#include "foundation/random.h"
#include "objects/roster/actor_globals.h"
#include "objects/player/blast.h"
#include "objects/player/bullet.h"
#include "objects/player/bullet_hits.h"
#include "objects/player/player.h"
#include "objects/player/player_controls.h"
#include "objects/player/player_weapons.h"
#include "objects/enemies/shooter.h"
#include "objects/type_ids.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/cell_grids.h"
#include "objects/object_lists.h"
#include "objects/object_update.h"
#include "objects/world_alloc.h"
#include "render/batch/quad_batch.h"
#include "render/batch/vertex_ring.h"
#include "render/device/renderer_globals.h"
#include "foundation/frame_clock.h"

namespace {

using title::Point2;

// An enemy that takes every hit and kill without dying, so each iteration meets the same world.
class Dummy : public title::Entity {
 public:
  Dummy(const Point2& p, title::ObjectType type_id) : Entity(p, type_id, "NoSuchShape") {
    radius = 14.0f;
    flags |= title::kFlagHarmful;
  }
  void hit(const title::KillInfo&) override {}
  void kill(const title::KillInfo&) override {}
};

// The fixture each benchmark here declares first: it builds the grids, the 60 Hz frame time and
// the seeded generator, and its destructor empties the world again. Since it is the first local,
// it is destroyed last, after any clean-up at the end of the benchmark body.
struct World {
  World() {
    // The library may call a benchmark function several times while it settles on an iteration
    // count, and each call makes a new World. The static local runs the initializers once per
    // process, on the first World only.
    static const bool built = [] {
      for (const title::GlobalInitializer& i : title::actor_initializers()) i.construct();
      return true;
    }();
    (void)built;
    title::cell_grids_create();
    title::frame_time = 1.0f / 60.0f;
    title::refresh_rate_hz = 60;
    // Reseeding on every construction gives each run the same sequence of draws, so positions and
    // angles repeat from run to run.
    title::rng_seed(title::game_rng, 7);
  }
  ~World() {
    // Objects go while the grids still exist, the reverse of the set-up order.
    title::objects_delete_all();
    title::cell_grids_release();
  }
  static Point2 RandomPoint() {
    // Braced initializers are evaluated left to right, so x is drawn before y and one seed yields
    // the same points with any compiler.
    return {title::rng_float_signed(title::game_rng, 460.0f),
            title::rng_float_signed(title::game_rng, 300.0f)};
  }
};

void BM_PlayerHitPass(benchmark::State& state) {
  World world;
  for (int i = 0; i < 300; ++i) {
    // Dividing pairs let a shot fly on after a hit, so the pass stays the same every frame.
    title::world_alloc<Dummy>(World::RandomPoint(), title::kTypeDividingPair);
  }
  std::vector<title::Bullet*> shots;
  std::vector<Point2> starts;
  for (int i = 0; i < 200; ++i) {
    const Point2 p = World::RandomPoint();
    const float a = title::rng_float(title::game_rng, 6.28f);
    shots.push_back(title::bullet_spawn(p, {0.0f, 0.0f}, title::kBulletSide, 0, a, 880.0f));
    // The start is read back from the bullet, not taken from p, so the rewind below begins
    // wherever the spawn really put it.
    starts.push_back(shots.back()->position);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < shots.size(); ++i) {
      title::Bullet& b = *shots[i];
      // Rewinds the shot to its first frame of flight: the previous point is the start and the
      // position lies one frame's travel further on. With a velocity of 600 along x, that is 10
      // units at 1/60 s. Without this, the shots would not cover the same ground in every
      // iteration.
      b.prev_x = starts[i].x;
      b.prev_y = starts[i].y;
      b.position = {starts[i].x + b.velocity.x * title::frame_time,
                    starts[i].y + b.velocity.y * title::frame_time};
    }
    title::bullets_update_all();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_PlayerHitPass);

// Shared body of the three enemy benchmarks; they differ only in make, which gets a random point
// and returns a newly allocated enemy. It runs after World has seeded the generator, so it may
// draw further random values itself.
template <class Make>
void EnemyUpdates(benchmark::State& state, Make make) {
  World world;
  title::Player* ship = title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 0, 0, 0);
  ship->flags &= ~title::kFlagAppearing;
  // This tunable is a global that World does not reset, so it is set back to 0 after the loop to
  // keep it from leaking into later benchmarks.
  title::player_invulnerable.value = 1;
  std::vector<title::GameObject*> enemies;
  for (int i = 0; i < 1000; ++i) {
    title::GameObject* e = make(World::RandomPoint());
    e->flags &= ~title::kFlagAppearing;
    enemies.push_back(e);
  }
  for (auto _ : state) {
    for (title::GameObject* e : enemies) title::object_update(*e);
    // Shots the Shooters fire are cleared each frame so the count stays put.
    title::ObjectList& list = title::object_lists[title::kListBullets];
    // The list is circular with its head as the end mark. Stepping to n->next after the call
    // relies on a deferred object staying linked until objects_delete_deferred, which therefore
    // runs only after the walk.
    for (title::ListNode* n = list.next; n != &list; n = n->next) {
      title::object_defer_delete(n->owner);
    }
    title::objects_delete_deferred();
  }
  title::player_invulnerable.value = 0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

void BM_WobbleChaserUpdates(benchmark::State& state) {
  EnemyUpdates(state, [](const Point2& p) -> title::GameObject* {
    return title::world_alloc<title::WobbleChaser>(p, title::rng_float(title::game_rng, 6.28f),
                                                   1.0f);
  });
}
BENCHMARK(BM_WobbleChaserUpdates);

void BM_WandererUpdates(benchmark::State& state) {
  EnemyUpdates(state, [](const Point2& p) -> title::GameObject* {
    return title::world_alloc<title::Wanderer>(p, title::rng_float(title::game_rng, 6.28f));
  });
}
BENCHMARK(BM_WandererUpdates);

void BM_ShooterUpdates(benchmark::State& state) {
  EnemyUpdates(state, [](const Point2& p) -> title::GameObject* {
    return title::world_alloc<title::Shooter>(p);
  });
}
BENCHMARK(BM_ShooterUpdates);

void BM_PlayerUpdateWithFullExhaust(benchmark::State& state) {
  World world;
  title::Player* ship = title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 0, 0, 0);
  ship->flags &= ~title::kFlagAppearing;
  // Zero-initialised, so pads 1 to 3 stay unconnected and only pad 0 gives input.
  title::PadRecord pads[4] = {};
  pads[0].connected = 1;
  pads[0].state.Gamepad.sThumbLX = 32767;  // full right: the ship steers every update
  title::frame_input_set(title::frame_input_read({4, pads}));
  for (auto _ : state) {
    // Timer, position and velocity are restored before every update, so that each one starts from
    // the same state however the last one changed them.
    ship->boost_time = 5.0f;  // boost stream plus the normal one: eight particles
    ship->position = {0.0f, 0.0f};
    ship->velocity = {200.0f, 0.0f};
    ship->update();
    benchmark::ClobberMemory();
  }
  // The frame input is global too; an empty one is put back so the held stick does not reach later
  // benchmarks.
  title::frame_input_set({});
}
BENCHMARK(BM_PlayerUpdateWithFullExhaust);

void BM_FourBombsSweep(benchmark::State& state) {
  World world;
  for (int i = 0; i < 300; ++i) {
    title::world_alloc<Dummy>(World::RandomPoint(), title::object_type_from_number(90));
  }
  std::vector<title::Blast*> bombs;
  // Neighbouring centres lie 480 apart across and 300 apart down, both under twice the 300 radius
  // set below, so the discs overlap and some enemies can be covered by more than one bomb.
  const Point2 centres[4] = {{-240.0f, -150.0f}, {240.0f, -150.0f}, {-240.0f, 150.0f},
                             {240.0f, 150.0f}};
  for (const Point2& c : centres) {
    bombs.push_back(title::blast_spawn(c, nullptr, title::kBlastBomb, 400.0f, 900.0f));
  }
  for (auto _ : state) {
    for (title::Blast* b : bombs) {
      // Set again before each sweep, so the area covered does not depend on what earlier rounds
      // did to the radius.
      b->blast_radius = 300.0f;
      title::blast_apply(*b);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}
BENCHMARK(BM_FourBombsSweep);

void BM_FourBombsDrawFill(benchmark::State& state) {
  World world;
  title::vertex_ring_create();
  title::renderer_globals_reset();
  std::vector<title::Blast*> bombs;
  for (int i = 0; i < 4; ++i) {
    bombs.push_back(title::blast_spawn({i * 50.0f, 0.0f}, nullptr, title::kBlastBomb, 400.0f,
                                       900.0f));
    bombs.back()->blast_radius = 300.0f;
  }
  title::QuadBatch& core = title::object_glow_core_batch;
  title::QuadBatch& halo = title::object_glow_halo_batch;
  for (auto _ : state) {
    // Both batches are emptied and opened before any bomb draws and closed after the last, so one
    // round's fill does not carry over into the next.
    title::quad_batch_reset(core);
    title::quad_batch_reset(halo);
    title::quad_batch_begin(core);
    title::quad_batch_begin(halo);
    for (title::Blast* b : bombs) b->draw();
    title::quad_batch_end(core);
    title::quad_batch_end(halo);
    benchmark::ClobberMemory();
  }
  // A fixed figure worked out from the constants, four bombs times rings times segments; it is not
  // measured and not divided by the iterations.
  state.counters["glow_lines"] = 4.0 * title::kBlastRings * title::kBlastRingSegments;
  title::quad_batch_reset(core);
  title::quad_batch_reset(halo);
  title::vertex_ring_destroy();
}
BENCHMARK(BM_FourBombsDrawFill);

void BM_SevenShotFireAllocations(benchmark::State& state) {
  World world;
  title::Player* ship = title::player_spawn({0.0f, 0.0f}, 0, 0, 0, 0, 0, 0);
  ship->flags &= ~title::kFlagAppearing;
  ship->spread_time = 1.0e6f;
  uint64_t frames = 0;
  // Read after the world and the ship are built, so their allocations stay out of the result.
  const uint64_t before = title::world_alloc_count();
  for (auto _ : state) {
    // The ship's own update is not called here, so the loop counts the cooldown down itself. A
    // frame either fires or waits: a cooldown of 0.05 s takes about three frames of 1/60 s to run
    // out.
    if (ship->fire_cooldown <= 0.0f) {
      title::player_fire(*ship, {1.0f, 0.0f});
    } else {
      ship->fire_cooldown -= title::frame_time;
    }
    title::ObjectList& list = title::object_lists[title::kListBullets];
    for (title::ListNode* n = list.next; n != &list; n = n->next) title::object_update(*n->owner);
    title::bullets_update_all();
    title::objects_delete_deferred();
    ++frames;
  }
  // An average over the whole run, so what a volley allocates is spread over the waiting frames as
  // well.
  state.counters["allocations_per_frame"] =
      static_cast<double>(title::world_alloc_count() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_SevenShotFireAllocations);

}  // namespace
