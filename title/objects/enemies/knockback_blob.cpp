/*
 * Drives an enemy that chases a player and is shoved, not killed, by hits. While it has a target,
 * each update adds a pull toward it and a wandering drift to the velocity, then damps the sum. The
 * knock from hit() goes into that same velocity, so the damping wears it off too. The blobs share
 * one outline, filled in when the first is constructed.
 */
#include "objects/enemies/knockback_blob.h"

#include <cmath>

#include "foundation/random.h"
#include "objects/enemies/knock_push.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/player_queries.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"

namespace title {

TunableVec4 knockback_blob_colour;
TunableFloat knockback_push;

Point2 knockback_blob_outline[kKnockbackBlobOutlinePoints];
// Set by the first constructor to run. A change to knockback_blob_outline_step after that no
// longer reaches the outline.
uint8_t knockback_blob_outline_built = 0;
float knockback_blob_outline_step = 1.0f;

namespace {

Point2 OutlineVertex(int32_t j) {
  const float a = (static_cast<float>(j) * knockback_blob_outline_step) *
                  knockback_blob_outline_unit;
  // Vertices 0, 4, 8 and so on take the spike radius, the three between them the rim radius.
  const float r = j % 4 == 0 ? knockback_blob_spike_radius : knockback_blob_rim_radius;
  return {r * static_cast<float>(std::cos(static_cast<double>(a))),
          r * static_cast<float>(std::sin(static_cast<double>(a)))};
}

void BuildOutline() {
  constexpr int32_t kEdges = kKnockbackBlobOutlinePoints / 2;
  for (int32_t i = 0; i < kEdges; ++i) {
    knockback_blob_outline[2 * i] = OutlineVertex(i);
    knockback_blob_outline[2 * i + 1] = OutlineVertex(i + 1);
  }
}

}  // namespace

GameObject* knockback_blob_construct(const Point2& position) {
  return world_alloc<KnockbackBlob>(position);
}

KnockbackBlob::KnockbackBlob(const Point2& position_in)
    : Entity(position_in, kTypeKnockbackBlob, kKnockbackBlobShapeName) {
  radius = knockback_blob_radius;
  flags |= kFlagEnemyStart;
  size = {knockback_blob_size, knockback_blob_size};
  enemy_colour_refresh(*this, knockback_blob_colour);
  if (knockback_blob_outline_built == 0) {
    BuildOutline();
    knockback_blob_outline_built = 1;
  }
  outline_count = kKnockbackBlobOutlinePoints;
  outline = knockback_blob_outline;
  // Never counted: the blob cannot be shot down, so waiting for it would stall a wave.
}

void KnockbackBlob::update() {
  age += frame_time;
  // Without a target neither pull, drift nor damping is applied here, though age still grows and
  // so strengthens the later pull.
  if (const GameObject* t = player_pick_target(*this)) {
    const float pull = std::fma(age, knockback_blob_pull_growth, knockback_blob_pull_base);
    const float dx = t->position.x - position.x, dy = t->position.y - position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > knockback_blob_near_distance) {
      velocity.x += pull * dx / dist;
      velocity.y += pull * dy / dist;
    }
    kick_timer -= frame_time;
    // A new kick replaces the drift, which is then added in each update with a target until the
    // timer runs out. The u + 1 keeps the wait from falling below one interval.
    if (!(kick_timer > 0.0f)) {
      rng_point_in_square(drift, game_rng, knockback_blob_kick_size);
      const float u = static_cast<float>(rng_next_u32(game_rng)) * k_rng_unit;
      kick_timer = (u + 1.0f) * knockback_blob_kick_interval;
    }
    velocity.x += drift.x;
    velocity.y += drift.y;
    velocity.x *= knockback_blob_damping;
    velocity.y *= knockback_blob_damping;
  }
  entity_separate_same_type(*this, radius, 1.0f);
}

void KnockbackBlob::wall_contact(const Point2& normal) { enemy_wall_reflect(*this, normal); }

void KnockbackBlob::hit(const KillInfo& info) {
  const GameObject* s = info.source;
  if (s == nullptr) return;  // nothing struck it: nothing to push with
  // A source at (0, 0) moving at (100, 0) toward a centre at (50, 0) strikes dead centre, so push
  // is (100, 0); an off-centre strike mixes in the perpendicular.
  const Point2 push = knock_push(position, s->position, s->velocity, knockback_blob_push_turn);
  const float factor = tunable_read(knockback_push);
  velocity.x += factor * push.x;
  velocity.y += factor * push.y;
}

}  // namespace title
