// The Player's weapons: volleys of shots aimed with the aim stick, and bombs set off with the
// triggers (edge-triggered, one per press).
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class Player;
class Bullet;

// Fires the three-shot volley, or the seven-shot one while the spread power-up runs, unless the
// mode refuses (mode 4 never fires; mode 5 only inside a capture zone). Adds the interval to the
// cooldown, so a late volley shortens the next interval.
void player_fire(Player& p, const Point2& aim);
// One shot of the volley, owned by the player; skipped when no memory can be had.
Bullet* player_fire_bullet(Player& p, const Point2& position, const Point2& velocity, float angle,
                           float speed, uint32_t kind, int32_t look);
// The bomb input of one update: sets off a bomb on a new press past the threshold when the guard
// is over and a bomb is left; an empty press plays cue 53 and protects nothing.
void player_bomb(Player& p, float left, float right);

// One row of the volley table.
struct VolleyShot {
  float angle_offset;
  float speed;
  uint32_t kind;
};
inline constexpr int32_t kVolleyShots = 3;
inline constexpr int32_t kSpreadVolleyShots = 7;

inline constexpr float player_shot_spread_1 = 0.06f;
inline constexpr float player_shot_spread_2 = 0.12f;
inline constexpr float player_shot_spread_3 = 0.2f;
inline constexpr float player_shot_speed_side = 10.0f;
inline constexpr float player_shot_speed_centre = 11.0f;
inline constexpr float player_shot_speed_scale = 80.0f;
inline constexpr float player_fire_interval = 0.1f;
inline constexpr float player_spread_fire_interval = 0.12f;
inline constexpr float player_trigger_threshold = 0.3f;
inline constexpr float player_bomb_guard_time = 1.0f;
inline constexpr float player_bomb_radius = 400.0f;
inline constexpr float player_bomb_growth = 900.0f;
// The bomb's square must stay far below the 1024-unit period of the cell grids.
static_assert(player_bomb_radius < 480.0f);

extern const VolleyShot kVolleyTable[kSpreadVolleyShots];

}  // namespace title
