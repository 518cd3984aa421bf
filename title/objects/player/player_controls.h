// The Player's controls and movement: the stick filter, the gate of the sticks during free look,
// the exhaust, and the constants of steering, timers, the shield and the fade. player_update
// itself is Player::update (player_controls.cpp).
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class Player;

// The stick filter: the raw vector clamped to length 1, or (0, 0) below the dead zone. NaN or
// infinite input reads as rest.
void player_stick_vector(Point2& out, float x, float y);
// False while free look is on and `player_keep_stick_input` is off: the sticks then neither steer
// nor aim.
bool player_sticks_live();
// Four exhaust particles per stream behind the ship: a boost stream while boosted, then the
// normal or the slowed one.
void player_emit_exhaust(Player& p);
// The rank label over the ship: a set `rank_changed` of its slot shows it at full strength and
// clears the byte; otherwise it fades out at `player_rank_label_fade_rate` per second.
void player_rank_label_step(Player& p);
// The shield's frames left (shield time x refresh rate, truncated): it shows while this mod 10
// is 0..4 in its last second.
int32_t player_shield_blink_frame(float shield_time);

// Steering and turning, applied once per update.
inline constexpr float player_stick_dead_zone = 0.25f;
inline constexpr float player_stick_min_sq = 1.0e-4f;  // below the dead zone's square: any
                                                       // deflection past the zone steers
inline constexpr float player_accel = 75.0f;
inline constexpr float player_boost_accel = 110.0f;
inline constexpr float player_slow_factor = 0.5f;
inline constexpr float player_damping = 0.85f;  // top speed accel x damping / (1 - damping)
inline constexpr float player_turn_rate = 0.25f;
static_assert(player_stick_dead_zone > 0.0f, "a resting stick must not steer");
static_assert(player_stick_min_sq < player_stick_dead_zone * player_stick_dead_zone);
static_assert(player_damping < 1.0f, "the ship must come to rest");

// Timers.
inline constexpr float player_shield_hold_time = 2.0f;
inline constexpr float player_freeze_cut_factor = 3.0f;
inline constexpr float player_fire_ready = 0.0f;
inline constexpr float player_fade_time = 1.5f;
inline constexpr float player_fade_rate = 2.0f;
inline constexpr int32_t kWallCueFrames = 2;
// The rank label fades out over 2.5 s: long enough to read, well inside the ranking's refresh
// period so the periodic label comes and goes.
inline constexpr float player_rank_label_fade_rate = 0.4f;

// The exhaust.
inline constexpr int32_t kExhaustStreamParticles = 4;
inline constexpr float player_exhaust_offset = 9.0f;
inline constexpr float player_exhaust_hue = 0.0f;
inline constexpr float player_exhaust_dim = 0.4f;
inline constexpr float player_exhaust_boost_grey = 0.8f;
inline constexpr float player_exhaust_boost_speed = 1.5f;
inline constexpr float player_exhaust_slow_speed = 0.5f;
inline constexpr float player_exhaust_spacing = 0.25f;
inline constexpr float player_exhaust_spread = 0.2f;
inline constexpr float player_exhaust_jitter = 0.15f;
inline constexpr float player_exhaust_speed_factor_default = 1.5f;

}  // namespace title
