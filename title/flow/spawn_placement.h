// Where new enemies go: random points away from (or around) the players, the corner or wall
// nearest the lead player, a random axis heading; and the single-object spawns that join a
// placement to the spawn factory. No allocation; every random draw comes from the game
// generator in the order written beside each routine. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"
#include "wave_script/spawn_codes.h"
#include "objects/player_queries.h"

namespace title {

class GameObject;

// A point and the heading an object placed there should face.
struct Placement {
  float x;
  float y;
  float heading;
};

// The timed director's per-wave record: `near_lead` counts the near-lead placements still
// allowed in the wave.
struct NearLeadBudget {
  int32_t spare;
  int32_t near_lead;
};

// One word: one of the four axis headings.
float random_axis_heading();

// The random points away from the players and in a ring around them are the objects' questions
// about the players (arena_point_away_from_players, arena_point_in_player_ring: player_queries.h).
// The corner point nearest the lead player (the lower index on a tie); without one, one word
// picks a corner.
void arena_corner_nearest_lead(Point2& out);
// The point of wall 0..3 (x = -X, x = +X, y = -Y, y = +Y, at the corner coordinates) nearest
// the reference, clamped between the wall's corners, facing inward; another wall number gives
// the origin with a random axis heading.
void wall_placement_nearest(Placement& out, int32_t wall, const Point2& reference);
// The nearest of the four wall placements to the lead player (the lower wall on a tie); the
// origin with a random axis heading without one.
void wall_placement_near_lead(Placement& out);

// Single-object spawns (force 0); each returns what the factory returns.
GameObject* spawn_at_random_position(SpawnCode code, float clearance);  // heading drawn first
GameObject* spawn_at_random_position_tumbler_clearance(SpawnCode code);
GameObject* spawn_at_random_position_default_clearance(SpawnCode code);
GameObject* spawn_in_player_ring(SpawnCode code, float min, float max);
GameObject* spawn_at_corner(SpawnCode code, int32_t index);
GameObject* spawn_at_corner_nearest_lead(SpawnCode code);
// Tumblers and SpinHomers at random; other codes next to the lead player while the budget lasts
// and a toss wins (the win uses one), else at random.
GameObject* timed_wave_spawn(NearLeadBudget& budget, SpawnCode code);

}  // namespace title
