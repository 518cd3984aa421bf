/*
 * Runs a drifting enemy and the swarm bound to it. The spawner's constructor and its update timer
 * both make children through MakeChildren, which stops at the cap. A child's constructor adds it
 * to the spawner's child_count and its destructor takes it off, so a dying spawner must cut that
 * link in the children that outlive it. In its own update a child follows target, which is
 * separate from the counting link, and dies once target is null. The circle outlines are built by
 * the first instance of each class and shared.
 */
#include "objects/enemies/child_spawner.h"

#include <cmath>

#include "foundation/random.h"
#include "objects/actor_math.h"
#include "objects/tunable_read.h"
#include "objects/type_ids.h"
#include "objects/enemy_kill.h"
#include "objects/world_alloc.h"
#include "foundation/frame_clock.h"
#include "objects/entity_shape.h"

namespace title {

Point2 spawned_child_outline[kSpawnedChildOutlinePoints];
uint8_t spawned_child_outline_built = 0;
Point2 child_spawner_outline[kChildSpawnerOutlinePoints];
uint8_t child_spawner_outline_built = 0;

static_assert(child_spawner_radius <= entity_radius_bound);

namespace {

// An orphan's death: effects and debris, but no award, pickups or cue.
constexpr uint32_t kOrphanKill = kKillNoAward | kKillNoCue;

float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// Writes points / 2 segments, each starting where the previous one ended. The circle closes only
// if step is 1 over the segment count: with 32 points and a step of 1/16, segment 4 starts at a
// quarter turn and segment 15 ends at a full one.
void BuildCircle(Point2* table, int32_t points, float r, float angle_scale, float step) {
  for (int32_t i = 0; i < points / 2; ++i) {
    const float a0 = static_cast<float>(i) * angle_scale * step;
    const float a1 = static_cast<float>(i + 1) * angle_scale * step;
    table[2 * i] = {r * Cos(a0), r * Sin(a0)};
    table[2 * i + 1] = {r * Cos(a1), r * Sin(a1)};
  }
}

// Makes children until `count` were asked for or the spawner is at its cap.
template <class OnMade>
void MakeChildren(ChildSpawner& s, int32_t count, float scatter, OnMade on_made) {
  for (int32_t i = 0; i < count; ++i) {
    // The child's constructor raises child_count, so the cap is tested afresh for each child. A
    // failed allocation still uses up one of the count, which keeps the loop finite.
    if (s.child_count >= tunable_read(child_spawner_max_children)) return;
    if (SpawnedChild* c = child_spawner_make_child(s, scatter)) on_made(*c);
  }
}

void Drift(ChildSpawner& s) {
  Point2 kick;
  rng_point_in_square(kick, game_rng, child_spawner_drift_kick);
  s.velocity.x += kick.x;
  s.velocity.y += kick.y;
  const float speed = std::sqrt(s.velocity.x * s.velocity.x + s.velocity.y * s.velocity.y);
  // At rest there is no direction to relax along; the next kick gives one.
  if (!(speed > 0.0f)) return;
  // Closes 5% of the gap to the cruising speed and keeps the direction: 100 becomes 100 + (60 -
  // 100) x 0.05 = 98, so both components are scaled by 0.98.
  const float relaxed = speed + (child_spawner_cruise_speed - speed) * child_spawner_speed_relax;
  s.velocity.x *= relaxed / speed;
  s.velocity.y *= relaxed / speed;
}

}  // namespace

// A cosine of 1 gives the upper radius and -1 the lower; with limits of 3 and 6, a cosine of 0
// gives 4.5.
float spawned_child_pulse(float phase) {
  const float lo = tunable_read(spawned_child_min_radius);
  const float hi = tunable_read(spawned_child_max_radius);
  return lo + (hi - lo) * (Cos(phase * tunable_read(spawned_child_pulse_rate)) + 1.0f) *
                  spawned_child_pulse_scale;
}

ChildSpawner::ChildSpawner(const Point2& position_in)
    : Entity(position_in, kTypeChildSpawner, child_spawner_shape_name) {
  flags |= kFlagHarmful | kFlagAppearing | kFlagTargeted;
  colour = {child_spawner_red, child_spawner_green, 1.0f, 1.0f};
  radius = child_spawner_radius;
  if (child_spawner_outline_built == 0) {
    BuildCircle(child_spawner_outline, kChildSpawnerOutlinePoints, radius,
                child_spawner_angle_scale, child_spawner_outline_step);
    child_spawner_outline_built = 1;
  }
  outline_count = kChildSpawnerOutlinePoints;
  outline = child_spawner_outline;
  object_mark_counted(*this);
  // The first swarm keeps its appear phase and so appears together with the spawner.
  MakeChildren(*this, tunable_read(child_spawner_initial_children), child_spawner_initial_scatter,
               [](SpawnedChild&) {});
}

SpawnedChild* child_spawner_make_child(ChildSpawner& spawner, float scatter) {
  // The allocation is decided before the scatter is drawn: a failed one draws nothing.
  if (!world_alloc_decide_next()) return nullptr;
  Point2 d;
  // The scatter is drawn before the child's constructor draws its phase word; swapping them would
  // change what each random number feeds.
  rng_point_in_square(d, game_rng, scatter);
  SpawnedChild* child = world_alloc<SpawnedChild>(
      Point2{spawner.position.x + d.x, spawner.position.y + d.y}, spawner);
  world_alloc_forget_decision();
  return child;
}

ChildSpawner::~ChildSpawner() {
  // Children outliving their spawner no longer count anywhere.
  ObjectList& entities = object_lists[kListEntities];
  // The list ends at the node with no owner. The type test must come before the cast, and clearing
  // spawner keeps the child's destructor from writing to a spawner that is gone.
  for (ListNode* n = entities.next; n->owner != nullptr; n = n->next) {
    if (n->owner->type_id != kTypeSpawnedChild) continue;
    auto* child = static_cast<SpawnedChild*>(n->owner);
    if (child->spawner == this) child->spawner = nullptr;
  }
}

void ChildSpawner::update() {
  spawn_timer += frame_time;
  if (spawn_timer >= tunable_read(child_spawner_spawn_interval)) {
    // The reset drops any overshoot and happens at the cap too, so a place freed later waits for
    // the timer to run out again.
    spawn_timer = 0.0f;
    // Released children are visible and active at once.
    MakeChildren(*this, tunable_read(child_spawner_spawn_batch), child_spawner_radius,
                 [](SpawnedChild& c) { c.flags &= ~static_cast<uint32_t>(kFlagAppearing); });
  }
  Drift(*this);
}

void ChildSpawner::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

SpawnedChild::SpawnedChild(const Point2& position_in, ChildSpawner& spawner)
    : Entity(position_in, kTypeSpawnedChild, spawned_child_shape_name) {
  flags |= kFlagHarmful | kFlagAppearing;
  colour = {spawned_child_red, spawned_child_green, 0.0f, 1.0f};
  target = &spawner;
  this->spawner = &spawner;
  const uint32_t w = rng_next_u32(game_rng);
  phase = static_cast<float>(w) * random_word_scale * spawned_child_angle_scale;
  const float s = spawned_child_pulse(phase);
  // The outline is a unit circle, so using one value for both draws the child at its radius.
  radius = s;
  size = {s, s};
  if (spawned_child_outline_built == 0) {
    BuildCircle(spawned_child_outline, kSpawnedChildOutlinePoints, 1.0f,
                spawned_child_angle_scale, spawned_child_outline_step);
    spawned_child_outline_built = 1;
  }
  outline_count = kSpawnedChildOutlinePoints;
  outline = spawned_child_outline;
  object_mark_counted(*this);
  spawner.child_count += 1;
}

SpawnedChild::~SpawnedChild() {
  if (spawner != nullptr) spawner->child_count -= 1;
}

void SpawnedChild::update() {
  phase += frame_time;
  if (target == nullptr) {
    enemy_kill(this, KillInfo{this, this, kCauseSwept}, kOrphanKill);
    // Nothing below may run without a target, since it is dereferenced at once.
    return;
  }
  const GameObject& s = *target;
  // Spring, velocity match and damping work in turn on the same velocity. With factors 0.05, 0.05
  // and 0.92, a child at rest 40 units from a resting target gains 2, has 1.9 after the match and
  // 1.748 after the damping.
  velocity.x += (s.position.x - position.x) * tunable_read(spawned_child_spring);
  velocity.y += (s.position.y - position.y) * tunable_read(spawned_child_spring);
  velocity.x += (s.velocity.x - velocity.x) * tunable_read(spawned_child_velocity_match);
  velocity.y += (s.velocity.y - velocity.y) * tunable_read(spawned_child_velocity_match);
  velocity.x *= tunable_read(spawned_child_damping);
  velocity.y *= tunable_read(spawned_child_damping);
  const float r = spawned_child_pulse(phase);
  radius = r;
  size = {r, r};
  entity_separate_same_type_or(*this, radius * wall_bounce_factor,
                               spawned_child_separation_strength, target);
}

void SpawnedChild::wall_contact(const Point2& normal) { object_wall_bounce(*this, normal); }

bool SpawnedChild::build_transform(Mat4& out) {
  entity_scaled_turn_transform(out, *this);
  return true;
}

GameObject* child_spawner_construct(const Point2& position) {
  return world_alloc<ChildSpawner>(position);
}

}  // namespace title
