// The Player's drawing: the glow sprite under the ship from its look record, the outline with the
// shield ring while it is shown, the appear rings, the magnet pulse and the frozen grey; and the
// diamond marker. The draws are Player::pre_draw and Player::draw (player_draw.cpp).
#pragma once

namespace title {

struct Vec4;

// A diamond of four glow lines around (x, y).
void player_draw_marker(float x, float y, const Vec4& colour);

inline constexpr float player_appear_rate = 3.0f;       // rings per unit of appear progress
inline constexpr float player_appear_glow_gain = 1.5f;  // the glow's pulse over one ring
inline constexpr float player_appear_peak = 2.0f;       // where a ring's fade folds back
inline constexpr float player_appear_min = 0.05f;       // fainter rings are left out
inline constexpr float player_appear_scale_rate = 1.5f;
inline constexpr float player_appear_scale_base = 0.5f;
inline constexpr float player_magnet_pulse_depth = 0.15f;
inline constexpr float player_magnet_pulse_rate = 40.0f;
inline constexpr float player_frozen_grey = 0.5f;
inline constexpr float player_marker_half_size = 10.0f;
inline constexpr float player_marker_width = 1.0f;

}  // namespace title
