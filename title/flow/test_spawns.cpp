// The test spawn actions: command entries that drop objects of test_spawn_code for developers.
// The registry keeps ranges as metadata only, so the count is clamped here: one set_var must not
// ask for a billion objects in a frame.
#include <algorithm>

#include "flow/flow_globals.h"
#include "flow/scripted_mode.h"
#include "flow/spawn_constants.h"
#include "flow/spawn_factory.h"
#include "flow/spawn_formations.h"
#include "flow/spawn_placement.h"
#include "objects/game_object.h"
#include "objects/player_queries.h"

namespace title {

namespace {

constexpr uint8_t kForced = 1;
constexpr int32_t kSingleRingCount = 8;
constexpr int32_t kOuterRingFactor = 2;

// The tunable holds a number; the factory refuses one that names no code.
SpawnCode TestCode() { return spawn_code_from_number(test_spawn_code.value); }

int32_t TestCount() {
  return std::clamp(test_spawn_count.value, kTestSpawnCountMin, kTestSpawnCountMax);
}

}  // namespace

void test_spawn_random_positions(int32_t /*argument*/) {
  for (int32_t made = 0; made < TestCount(); ++made) {
    const float heading = random_axis_heading();
    Point2 p;
    arena_point_away_from_players(p, kTestClearance);
    spawn_entity_by_type(TestCode(), p, heading, kForced);
  }
}

void test_spawn_edge_line_0(int32_t) { spawn_line_along_edge(TestCode(), 0, kForced); }
void test_spawn_edge_line_1(int32_t) { spawn_line_along_edge(TestCode(), 1, kForced); }
void test_spawn_edge_line_2(int32_t) { spawn_line_along_edge(TestCode(), 2, kForced); }
void test_spawn_edge_line_3(int32_t) { spawn_line_along_edge(TestCode(), 3, kForced); }

void test_spawn_rings_around_lead(int32_t /*argument*/) {
  const int32_t n = TestCount();
  const int32_t m = n == 1 ? kSingleRingCount : n;
  spawn_ring_around_lead(TestCode(), m, kTestInnerRadius);
  spawn_ring_around_lead(TestCode(), kOuterRingFactor * m, kTestOuterRadius);
}

void test_spawn_row_across_lead(int32_t /*argument*/) {
  const GameObject* lead = player_find_highest();
  if (lead == nullptr) return;
  spawn_row_across(TestCode(), TestCount(), lead->position, lead->angle,
                   kTestRowStart, kTestRowSpacing);
}

}  // namespace title
