// What a kill drops: the total by the victim's type and the game mode, split into denominations.
#include <cmath>

#include "foundation/random.h"
#include "objects/type_ids.h"
#include "objects/game_state.h"
#include "objects/pickup.h"
#include "objects/world_alloc.h"

namespace title {

namespace {

constexpr int32_t kAttractorDropCap = 12;

// The base total by type id (before the mode's changes).
int32_t BaseDropTotal(const KillInfo& info, const GameObject& victim) {
  switch (victim.type_id) {
    case kTypeChaser: case kTypeDodger: case kTypeSpinHomer: case kTypeProximityShell:
    case kTypeTumbler: case kTypeWallBouncer: case kTypeArcGuard:
      return 2;
    case kTypeAttractor: {
      // A negative count is treated as nothing swallowed and gives 5. Four swallowed give 5 + 3 *
      // 4 = 17, and from twelve on the total stays at 41.
      const int32_t s = victim.kill_fact_swallowed();
      if (s < 0) return 5;
      return 5 + 3 * (s < kAttractorDropCap ? s : kAttractorDropCap);
    }
    case kTypeWobbleChaser: case kTypeSplitterPiece: case kTypeDarter: case kTypeTailLeader:
      return 1;
    case kTypeSplitter:
      return info.cause == kCauseProjectile ? 0 : 2;
    case kTypeCharger: case kTypeChildSpawner:
      return 8;
    case kTypeTailSegment:
      // Only segment numbers divisible by four drop anything, so segments 1 to 12 yield 3 in
      // total.
      return victim.kill_fact_segment_number() % 4 == 0 ? 1 : 0;
    case kTypeSpinner: case kTypeGatePost: case kTypeInflater: case kTypeShooter:
      return 3;
    case kTypeWanderer:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

int32_t pickup_drop_total(const KillInfo& info, const GameObject& victim) {
  if (!kill_cause_drops(info.cause)) return 0;
  int32_t m = BaseDropTotal(info, victim);
  // The first two modes replace the base total, so even a type whose base is 0 drops something
  // there; the third only doubles it, so 0 stays 0. A Charger's 8 becomes 1, 2 or 16.
  if (game_state.game_mode == kGameModeCalmRush) {
    m = victim.type_id == kTypeWanderer ? 4 : 1;
  } else if (game_state.game_mode == kGameModeEdges) {
    m = victim.type_id == kTypeGatePost ? 1 : 2;
  } else if (game_state.game_mode == kGameModeZones) {
    m = 2 * m;
  }
  return m;
}

void pickups_spawn_for_kill(const KillInfo& info, const GameObject& victim) {
  int32_t m = pickup_drop_total(info, victim);
  while (m > 0) {
    // The denomination never exceeds a positive remainder, so the total is met exactly: 5 may go
    // as 2, 2 and 1.
    const int32_t v = pickup_spawn_one(info, victim, m);
    m -= v > 0 ? v : 1;  // every denomination is positive; this keeps the loop finite regardless
  }
}

int32_t pickup_value_tier(int32_t remaining) {
  if (remaining <= 0) return 1;
  const uint32_t w = rng_next_u32(game_rng);
  // With 4 remaining and a start at index 18, the 10 and the three 5s are too large, and index 14
  // returns 2.
  for (int32_t j = static_cast<int32_t>(w % 19u); j >= 0; --j) {
    if (remaining >= pickup_denominations[j]) return pickup_denominations[j];
  }
  return 1;
}

int32_t pickup_spawn_one(const KillInfo& info, const GameObject& victim, int32_t remaining) {
  (void)info;
  const int32_t v = pickup_value_tier(remaining);
  Pickup* p = world_alloc<Pickup>(victim.position, v);
  // The value is still returned so that the caller's total falls, but the launch and scatter draws
  // are skipped, leaving the generator at a different place than after a success.
  if (p == nullptr) return v;

  Point2 launch{0.0f, 0.0f};
  float d2 = 0.0f;
  // Redraws until the point lies inside the circle of radius 120. Taking the square's corners as
  // well would allow launches of nearly 170 along the diagonals.
  for (int32_t tries = 0; tries < kPickupLaunchTries; ++tries) {
    rng_point_in_square(launch, game_rng, pickup_launch_half);
    d2 = launch.x * launch.x + launch.y * launch.y;
    if (d2 < pickup_speed_limit2) break;
  }
  if (!(d2 < pickup_speed_limit2)) {
    // Out of tries: pull the last point just inside the bound rather than loop on.
    const float k = pickup_speed_limit2 > 0.0f && d2 > 0.0f
                        ? std::sqrt(pickup_speed_limit2 / d2) * 0.99f
                        : 0.0f;
    launch.x *= k;
    launch.y *= k;
  }
  // A player's drops fly up to three times as fast, which is above the speed limit, so
  // `Pickup::update` damps the fast ones. They also live twice as long: 8 seconds instead of 4.
  if (victim.type_id == kTypePlayer) {
    p->lifetime *= pickup_player_life_scale;
    launch.x *= pickup_spin_rate;
    launch.y *= pickup_spin_rate;
  }
  Point2 offset;
  rng_point_in_square(offset, game_rng, pickup_scatter);
  p->position.x += offset.x;
  p->position.y += offset.y;
  p->velocity = launch;
  return v;
}

}  // namespace title
