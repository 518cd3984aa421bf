// KnockbackBlob: lumbers toward its target with a pull that grows with its age, drifts on random
// kicks, and cannot be shot down: a hit only knocks it away, sideways when off-centre. Only a kill
// (bombs, blasts, the game-over sweep) ends it, and it never counts as an active enemy.
// Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "objects/enemies/enemy_frame.h"

namespace title {

class GameObject;

class KnockbackBlob : public Entity {
 public:
  // Appearing, harmful, in the colour tunable's colour (read once); not counted.
  explicit KnockbackBlob(const Point2& position);

  void update() override;
  void wall_contact(const Point2& normal) override;
  // Whatever the cause, only the knock (knock_push with knockback_blob_push_turn, times the
  // knockback_push tunable): the blob never dies here.
  void hit(const KillInfo& info) override;

  float age = 0.0f;         // seconds alive after appearing
  float kick_timer = 0.0f;  // to the next kick; runs only while it has a target
  Point2 drift{0.0f, 0.0f};  // the current kick, added each update while it has a target
};

// Builds a KnockbackBlob at the position for the spawn factory; null when none can be had.
GameObject* knockback_blob_construct(const Point2& position);

inline constexpr const char* kKnockbackBlobShapeName = "KnockbackBlob";
// A ring of 32 edges with a spike at every fourth vertex, built by the first construction.
inline constexpr int32_t kKnockbackBlobOutlinePoints = 64;
extern Point2 knockback_blob_outline[kKnockbackBlobOutlinePoints];
extern uint8_t knockback_blob_outline_built;
// The outline's angle step in units of knockback_blob_outline_unit, as the title's data gives it;
// never written.
extern float knockback_blob_outline_step;

extern TunableVec4 knockback_blob_colour;
extern TunableFloat knockback_push;

inline constexpr float knockback_blob_radius = 18.0f;
inline constexpr float knockback_blob_size = 1.0f;
inline constexpr float knockback_blob_outline_unit = 2.0f * std::numbers::pi_v<float> / 32.0f;
inline constexpr float knockback_blob_spike_radius = 24.0f;
inline constexpr float knockback_blob_rim_radius = 16.0f;
// Pull per update = age x growth + base: it chases ever harder the longer it lives.
inline constexpr float knockback_blob_pull_growth = 0.5f;
inline constexpr float knockback_blob_pull_base = 2.0f;
inline constexpr float knockback_blob_near_distance = 8.0f;
inline constexpr float knockback_blob_kick_size = 2.0f;
// The next kick comes after one to two of these.
inline constexpr float knockback_blob_kick_interval = 0.5f;
inline constexpr float knockback_blob_damping = 0.95f;
inline constexpr float knockback_blob_push_turn = 0.5f;

static_assert(knockback_blob_damping < 1.0f);
static_assert(knockback_blob_kick_interval > 0.0f, "a kick every update would be no drift");
static_assert(knockback_blob_radius <= entity_radius_bound);

}  // namespace title
