// The questions enemies, pickups and the game flow ask about the players: whom to chase, who is
// nearest, who leads, is anybody alive. They walk the player list from its first member and
// change nothing (except player_mark_leader). Main thread.
#pragma once

#include <cstdint>

#include "objects/player_base.h"

namespace title {

// Larger than any join stamp, so the first live player always replaces it.
inline constexpr float lead_player_bound = 1e30f;
static_assert(lead_player_bound == 1e30f);
// Shield seconds that player_mark_leader gives the lead player.
inline constexpr float leader_shield_time = 3.0f;

// With no target: the nearest live player. With one: the first live player in list order that is
// not the current target; none when the target is the only live player.
PlayerBase* player_pick_target(const GameObject& obj);
// The live player nearest to obj, skipping obj itself and players under freeze_time; of two
// at the same distance the earlier in list order. None when there is none.
PlayerBase* player_nearest_alive(const GameObject& obj);
// The lead player: the live player with the lowest join stamp (who joined first).
PlayerBase* player_find_highest();
bool player_any_alive();
// 1 when no slot among the first slot_count holds a live player (or slot_count <= 0), else 0.
int32_t player_slots_all_dead();
// Gives the lead player leader_shield_time of shield (a named command's routine).
void player_mark_leader();

// Seconds of a player's velocity projected ahead where a point keeps clear of the player.
inline constexpr float kPlayerLookAhead = 0.5f;
// Up to 32 random arena points (two draws each) until one lies at least `clearance` from every
// sampled player's predicted position (the first four live players); else the 32nd. Spawns,
// drops and power-ups are placed by it.
void arena_point_away_from_players(Point2& out, float clearance);
// The same, for a distance between `min` and `max` from every sampled player.
void arena_point_in_player_ring(Point2& out, float min, float max);

// The player's team number (1 and 2 tint what they shoot; 0 when the player has none).
int32_t player_team_number(const GameObject& player);

}  // namespace title
