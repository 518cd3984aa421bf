// Spawn placement. Players are sampled at their predicted positions (velocity projected a short
// time ahead), so an enemy does not appear where a player is about to be.
#include "flow/spawn_placement.h"

#include <cmath>

#include "flow/spawn_constants.h"
#include "flow/spawn_factory.h"
#include "foundation/random.h"
#include "objects/game_object.h"
#include "objects/object_lists.h"
#include "objects/player_queries.h"
#include "world/arena.h"

namespace title {

namespace {

// Picks a point and heading for a new enemy and hands both to spawn_entity_by_type, passing its
// result back unchanged. Wall and corner choices compare squared distances from the position of
// the object player_find_highest returns, and fall back to a random heading or corner when it
// returns null. The draws share game_rng, so adding, dropping or reordering one shifts the later
// results.
constexpr int32_t kCorners = 4;
constexpr int32_t kWalls = 4;

float DistanceSquared(const Point2& a, const Point2& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The wall coordinate between the wall's corners: the lower end first, the upper end winning.
float ClampAlongWall(float v, float low, float high, double low_value, double high_value) {
  // Both tests include the corner itself, so a coordinate exactly on it also takes the clamp
  // value; a NaN fails both and passes through.
  double r = v;
  if (v <= low) r = low_value;
  if (v >= high) r = high_value;
  return static_cast<float>(r);
}

}  // namespace

float random_axis_heading() {
  const uint32_t k = rng_next_u32(game_rng) & 3u;
  const float a = static_cast<float>(k) * kAxisTurn * kCentring;
  const double w = static_cast<double>(a) * kInvTurnPeriod;
  // Subtracting the nearest whole number of turns keeps the heading within half a turn either side
  // of zero: w = 0.75 becomes -0.25.
  const double h = (w - std::nearbyint(w)) * kTurnPeriod;
  return static_cast<float>(h);
}

void arena_corner_nearest_lead(Point2& out) {
  const GameObject* lead = player_find_highest();
  if (lead == nullptr) {
    arena_edge_point(out, rng_next_u32(game_rng) & 3u);
    return;
  }
  uint32_t best = 0;
  float best_d2 = 0.0f;
  for (uint32_t k = 0; k < kCorners; ++k) {
    Point2 corner;
    arena_edge_point(corner, k);
    const float d2 = DistanceSquared(lead->position, corner);
    // Corner 0 must be accepted unconditionally, since best_d2 starts at 0 and no squared distance
    // is below that.
    if (k == 0 || d2 < best_d2) {
      best = k;
      best_d2 = d2;
    }
  }
  arena_edge_point(out, best);
}

void wall_placement_nearest(Placement& out, int32_t wall, const Point2& r) {
  switch (wall) {
    case 0:
    case 1:
      out.x = wall == 0 ? kCornerNegX : kCornerPosX;
      out.y = ClampAlongWall(r.y, kCornerNegY, kCornerPosY, kWallClampNegY, kWallClampPosY);
      out.heading = wall == 0 ? kHeadingInFromNegX : kHeadingInFromPosX;
      return;
    case 2:
    case 3:
      out.y = wall == 2 ? kCornerNegY : kCornerPosY;
      out.x = ClampAlongWall(r.x, kCornerNegX, kCornerPosX, kWallClampNegX, kWallClampPosX);
      out.heading = wall == 2 ? kHeadingInFromNegY : kHeadingInFromPosY;
      return;
    default:
      out.x = kOrigin;
      out.y = kOrigin;
      out.heading = random_axis_heading();
      return;
  }
}

void wall_placement_near_lead(Placement& out) {
  const GameObject* lead = player_find_highest();
  if (lead == nullptr) {
    out.x = kOrigin;
    out.y = kOrigin;
    out.heading = random_axis_heading();
    return;
  }
  float best_d2 = 0.0f;
  for (int32_t w = 0; w < kWalls; ++w) {
    Placement p;
    wall_placement_nearest(p, w, lead->position);
    const float d2 = DistanceSquared(lead->position, Point2{p.x, p.y});
    if (w == 0 || d2 < best_d2) {
      out = p;
      best_d2 = d2;
    }
  }
}

GameObject* spawn_at_random_position(SpawnCode code, float clearance) {
  // Keep this draw ahead of the point's: swapping them would give a different spawn from the same
  // generator state.
  const float heading = random_axis_heading();
  Point2 p;
  arena_point_away_from_players(p, clearance);
  return spawn_entity_by_type(code, p, heading, 0);
}

GameObject* spawn_at_random_position_tumbler_clearance(SpawnCode code) {
  return spawn_at_random_position(code, kTumblerClearance);
}

GameObject* spawn_at_random_position_default_clearance(SpawnCode code) {
  return spawn_at_random_position(code, kSpawnClearance);
}

GameObject* spawn_in_player_ring(SpawnCode code, float min, float max) {
  const float heading = random_axis_heading();
  Point2 p;
  arena_point_in_player_ring(p, min, max);
  return spawn_entity_by_type(code, p, heading, 0);
}

GameObject* spawn_at_corner(SpawnCode code, int32_t index) {
  Point2 p;
  // The cast turns a negative index into a huge one, -1 becoming 4294967295, so callers should
  // keep to 0 to 3.
  arena_edge_point(p, static_cast<uint32_t>(index));
  return spawn_entity_by_type(code, p, kOrigin, 0);
}

GameObject* spawn_at_corner_nearest_lead(SpawnCode code) {
  Point2 p;
  arena_corner_nearest_lead(p);
  return spawn_entity_by_type(code, p, kOrigin, 0);
}

GameObject* timed_wave_spawn(NearLeadBudget& budget, SpawnCode code) {
  // These two codes return before the budget test, so they neither draw the toss nor use up a
  // near-lead placement.
  if (code == kSpawnTumbler) return spawn_at_random_position(code, kTumblerClearance);
  if (code == kSpawnSpinHomer) return spawn_at_random_position(code, kSpawnClearance);
  // With near_lead at 1, a lost toss leaves the allowance for a later code; a win brings it to 0,
  // and later calls skip the toss and its draw.
  if (budget.near_lead > 0) {
    const float u = rng_float(game_rng, 1.0f);
    if (kNearLeadChance > u) {
      Placement place;
      wall_placement_near_lead(place);
      Point2 p{place.x, place.y};
      GameObject* o = spawn_entity_by_type(code, p, place.heading, 0);
      --budget.near_lead;
      return o;
    }
  }
  return spawn_at_random_position(code, kSpawnClearance);
}

}  // namespace title
