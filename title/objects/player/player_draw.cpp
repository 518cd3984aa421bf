/*
 * Draws the player's ship in two passes and offers a separate diamond marker. The first pass turns
 * the look record into the ship's colour and a glow sprite; the second draws the edges with that
 * stored colour, so it depends on the first having run. While the ship is appearing, both passes
 * take their pulse from the same phase, and rings replace the normal outline. Whether the shield
 * group is drawn follows shield_shown, which the update sets.
 */
#include "objects/player/player_draw.h"

#include <cmath>

#include "foundation/datamodule/data_schema.h"
#include "objects/player/player.h"
#include "objects/entity_shape.h"
#include "render/batch/glow_lines.h"
#include "render/batch/shape_draw.h"
#include "foundation/mat4.h"

namespace title {

namespace {

constexpr uint32_t kShipGroup = 0;
constexpr uint32_t kShieldGroup = 1;

// Keeps the fraction of three cycles per unit of progress: 0.5 gives 1.5, so phase 0.5.
float AppearPhase(float progress) {
  return static_cast<float>(std::fmod(static_cast<double>(progress * player_appear_rate), 1.0));
}

Mat4 Scaled(const Mat4& m, float sx, float sy, float sz, float sw) {
  Mat4 s;
  vec_transform_affine(s, mat4_identity(), Vec4{sx, sy, sz, sw});
  mat4_multiply(s, s, m);
  return s;
}

}  // namespace

void Player::pre_draw() {
  const ShapeRef* look_record = look_handle.resolve_as<const ShapeRef>();
  // Without a look record the previous colour stays in place and no glow is drawn.
  if (look_record == nullptr) return;
  colour = {look_record->colour.r * look_record->intensity,
            look_record->colour.g * look_record->intensity,
            look_record->colour.b * look_record->intensity, 1.0f};
  float gain = look_record->glow_intensity;
  if ((flags & kFlagAppearing) != 0) {
    // The gain climbs from 1 to 2.5 times over a cycle, then drops back at once.
    gain *= 1.0f + player_appear_glow_gain * AppearPhase(appear_progress);
  }
  const Vec4 glow{look_record->glow_colour.r * gain, look_record->glow_colour.g * gain,
                  look_record->glow_colour.b * gain, 1.0f};
  draw_glow_sprite({position.x, position.y, 0.0f, 1.0f}, glow, look_record->glow_size);
}

void Player::draw() {
  const ShapeRef* record = shape_record();
  if (record == nullptr) return;
  const auto* edges = record->shape.resolve_as<const Shape>();
  Mat4 m;
  entity_shape_transform(m, *this);
  Vec4 c = colour;
  if ((flags & kFlagAppearing) != 0) {
    for (int32_t k = 0; k < 2; ++k) {
      // The two rings run one phase apart, one growing as the other shrinks. At phase 0.3 the
      // first has p = 0.3 and scale 0.95; the second, at 1.3, folds back to p = 0.7 and scale
      // 1.55.
      const float phase = AppearPhase(appear_progress) + static_cast<float>(k);
      const float p = phase < 1.0f ? phase : player_appear_peak - phase;
      if (p < player_appear_min) continue;
      const Vec4 ring{c.x, c.y, c.z, p * c.w};
      const float s = p * player_appear_scale_rate + player_appear_scale_base;
      const Mat4 ms = Scaled(m, s, s, s, s);
      draw_shape_edges(ms, edges, ring, kShipGroup);
      if (shield_shown != 0) draw_shape_edges(ms, edges, ring, kShieldGroup);
    }
    // An appearing ship shows neither the magnet pulse nor the frozen grey.
    return;
  }
  if (magnet_time > 0.0f) {
    // The size swings between 0.85 and 1.15, driven by the time left on the magnet.
    const float s = 1.0f + player_magnet_pulse_depth *
                               static_cast<float>(std::sin(static_cast<double>(
                                   player_magnet_pulse_rate * player_ring_angle_unit *
                                   magnet_time)));
    m = Scaled(m, s, s, s, 1.0f);
  }
  if (freeze_time > 0.0f) c = {player_frozen_grey, player_frozen_grey, player_frozen_grey, 1.0f};
  draw_shape_edges(m, edges, c, kShipGroup);
  if (shield_shown != 0) draw_shape_edges(m, edges, c, kShieldGroup);
}

// Around (100, 50) the corners are (90, 50), (100, 40), (110, 50) and (100, 60).
void player_draw_marker(float x, float y, const Vec4& colour) {
  const float h = player_marker_half_size;
  const Vec4 left{x - h, y, 0.0f, 1.0f}, top{x, y - h, 0.0f, 1.0f};
  const Vec4 right{x + h, y, 0.0f, 1.0f}, bottom{x, y + h, 0.0f, 1.0f};
  draw_glow_line(left, top, colour, player_marker_width);
  draw_glow_line(top, right, colour, player_marker_width);
  draw_glow_line(right, bottom, colour, player_marker_width);
  draw_glow_line(bottom, left, colour, player_marker_width);
}

}  // namespace title
