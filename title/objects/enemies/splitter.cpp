/*
 * Drives a chasing enemy that bursts into pieces when a bullet kills it. update() picks a target
 * afresh, accelerates toward it and rocks the angle; build_transform() asks for a target again and
 * combines that angle with a lean. kill() launches the pieces while the Splitter is still alive,
 * then hands over to the common enemy kill.
 */
#include "objects/enemies/splitter.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "objects/actor_services.h"
#include "objects/enemies/splitter_piece.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "foundation/mat4.h"

namespace title {

TunableVec4 splitter_colour;
float splitter_piece_angle_step = 1.0f / 3.0f;

// A square with its diagonals: it rocks visibly about its centre.
const Point2 splitter_outline[kSplitterOutlinePoints] = {
    {-13.0f, -13.0f}, {13.0f, -13.0f}, {13.0f, -13.0f}, {13.0f, 13.0f},
    {13.0f, 13.0f},   {-13.0f, 13.0f}, {-13.0f, 13.0f}, {-13.0f, -13.0f},
    {-13.0f, -13.0f}, {13.0f, 13.0f},  {13.0f, -13.0f}, {-13.0f, 13.0f},
};

Splitter::Splitter(const Point2& position_in)
    : Entity(position_in, kTypeSplitter, kSplitterShapeName) {
  flags |= kFlagEnemyStart;
  radius = splitter_radius;
  enemy_colour_refresh(*this, splitter_colour);
  outline_count = kSplitterOutlinePoints;
  outline = splitter_outline;
  object_mark_counted(*this);
}

void Splitter::update() {
  enemy_colour_refresh(*this, splitter_colour);
  if (const GameObject* t = player_pick_target(*this)) {
    const Point2 d{t->position.x - position.x, t->position.y - position.y};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    // Also keeps the divisions by dist clear of zero when it sits on its target.
    if (dist > splitter_near_distance) {
      velocity.x += splitter_accel * d.x / dist;
      velocity.y += splitter_accel * d.y / dist;
    }
    // Inside the target branch, so without a target the velocity is not damped here. Steady chase
    // speed tends to 10 x 0.93 / 0.07, about 133.
    velocity = {velocity.x * splitter_damping, velocity.y * splitter_damping};
  }
  wobble_phase += splitter_wobble_step;
  // The angle swings between -1 and 1 radian, one full rock taking about 126 updates.
  angle = static_cast<float>(std::sin(static_cast<double>(wobble_phase)));
  entity_separate_same_type(*this, radius, 1.0f);
}

void Splitter::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

bool Splitter::build_transform(Mat4& out) {
  Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  if (const GameObject* t = player_pick_target(*this)) {
    // The fixed depth keeps the vector from vanishing on top of the target or lining up with the y
    // up vector. A target 120 away gives a 45 degree lean.
    forward = {t->position.x - position.x, t->position.y - position.y, splitter_tilt_depth, 0.0f};
  }
  Mat4 basis, turn;
  mat4_orthonormal_basis(basis, Vec4{position.x, position.y, 0.0f, 1.0f}, forward,
                         Vec4{0.0f, 1.0f, 0.0f, 0.0f});
  mat4_from_axis_angle(turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, angle);
  mat4_multiply(out, turn, basis);
  return true;
}

void Splitter::kill(const KillInfo& info) {
  // The dead() test stops a second bullet from bursting the same Splitter again.
  if (info.source != nullptr && info.source->type_id == kTypeBullet && !dead()) {
    const float base = rng_float_signed(game_rng, splitter_spread_scale);
    for (int32_t k = 0; k < kSplitterPieceCount; ++k) {
      // A piece that cannot be had is skipped; the others still fly.
      const float a = angle_reduce(
          base + (static_cast<float>(k) * splitter_piece_angle_step) * splitter_piece_angle_unit);
      world_alloc<SplitterPiece>(position, info.source->velocity, a, splitter_piece_launch_speed);
    }
    actor_play_cue_at(kCueSplitterSplit, position.x);
  }
  enemy_kill(this, info, 0);
}

}  // namespace title
