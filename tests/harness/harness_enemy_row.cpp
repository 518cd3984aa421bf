// The enemy-row scene: one enemy of each kind standing in a grid, frozen, with no ship, so a
// screenshot shows every kind's shape at the standard zoom on its own. Each one's kind and place
// is logged ("enemy row: NAME at X Y") for the look check to find it.
#include <cstdio>

#include "foundation/global_families.h"
#include "objects/enemies/arc_guard.h"
#include "objects/enemies/charger.h"
#include "objects/enemies/dodger.h"
#include "objects/enemies/inflater.h"
#include "objects/enemies/knockback_blob.h"
#include "objects/enemies/shooter.h"
#include "objects/enemies/spin_homer.h"
#include "objects/enemies/spiral_orbiter.h"
#include "objects/enemies/splitter.h"
#include "objects/enemies/splitter_piece.h"
#include "objects/enemies/tail_leader.h"
#include "objects/enemies/wanderer.h"
#include "objects/enemies/wobble_chaser.h"
#include "objects/entity_switches.h"
#include "objects/world_alloc.h"
#include "tests/harness/harness_scenes.h"

namespace harness {

namespace {

using title::Point2;

// Columns 200 units apart, rows 180 apart: far enough that no glow reaches a neighbour.
constexpr float kColumnStep = 200.0f;
constexpr float kRowStep = 180.0f;

Point2 Place(int i) {
  const int column = i % 5;
  const int row = i / 5;
  return {(static_cast<float>(column) - 2.0f) * kColumnStep,
          (static_cast<float>(row) - 1.0f) * kRowStep};
}

void Log(const char* name, const Point2& p) {
  std::fprintf(stderr, "enemy row: %s at %.0f %.0f\n", name, p.x, p.y);
}

void SceneEnemyRow(int32_t argument) {
  (void)argument;
  ResetForOneShip();
  title::enemies_frozen.value = 1;
  int i = 0;
  auto put = [&i](const char* name, auto&& make) {
    const Point2 p = Place(i++);
    make(p);
    Log(name, p);
  };
  put("WobbleChaser", [](Point2 p) { title::world_alloc<title::WobbleChaser>(p, 0.0f, 0.0f); });
  put("Charger", [](Point2 p) { title::charger_construct(p); });
  put("Wanderer", [](Point2 p) { title::world_alloc<title::Wanderer>(p, 0.0f); });
  put("Shooter", [](Point2 p) { title::world_alloc<title::Shooter>(p); });
  put("Inflater", [](Point2 p) { title::inflater_construct(p); });
  put("TailLeader", [](Point2 p) { title::world_alloc<title::TailLeader>(p); });
  put("ArcGuard", [](Point2 p) { title::arc_guard_construct(p); });
  put("Splitter", [](Point2 p) { title::world_alloc<title::Splitter>(p); });
  put("SplitterPiece", [](Point2 p) {
    title::world_alloc<title::SplitterPiece>(p, Point2{0.0f, 0.0f}, 0.0f, 0.0f);
  });
  put("KnockbackBlob", [](Point2 p) { title::knockback_blob_construct(p); });
  put("SpiralOrbiter", [](Point2 p) { title::spiral_orbiter_construct(p); });
  put("SpinHomer", [](Point2 p) { title::world_alloc<title::SpinHomer>(p); });
  put("Dodger", [](Point2 p) { title::world_alloc<title::Dodger>(p); });
}

title::CommandEntry scene_enemy_row;

}  // namespace

void enemy_row_scene_register() {
  title::global_command_entry(scene_enemy_row, "scene_enemy_row", SceneEnemyRow, 0);
}

}  // namespace harness
