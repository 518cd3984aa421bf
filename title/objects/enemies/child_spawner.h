// ChildSpawner (type 20): an enemy that drifts about the arena and keeps a swarm of small
// SpawnedChild enemies (type 21) around itself: a first swarm at its construction, then more on
// a timer while the swarm is below its cap. Each child springs toward its spawner, matches its
// velocity, pulses in size and keeps its distance from its siblings. A child whose spawner is
// gone dies quietly in its next update: effects, but no score, pickups or cue. Main thread only.
#pragma once

#include <cstdint>
#include <numbers>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "objects/entity.h"

namespace title {

inline constexpr const char* child_spawner_shape_name = "ChildSpawner";
inline constexpr const char* spawned_child_shape_name = "SpawnedChild";

class ChildSpawner : public Entity {
 public:
  // Harmful, appearing, targetable, counted; its first swarm, which appears with it.
  explicit ChildSpawner(const Point2& position);
  // Its children that live on stop counting toward it.
  ~ChildSpawner() override;

  void update() override;  // child_spawner_update
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;

  int32_t child_count = 0;   // live children whose spawner this is
  float spawn_timer = 0.0f;  // seconds since the last release
};

class SpawnedChild : public Entity {
 public:
  // Harmful, appearing, counted, following `spawner`; one random word (the pulse phase).
  SpawnedChild(const Point2& position, ChildSpawner& spawner);
  // Frees its place under the spawner's cap while the spawner exists.
  ~SpawnedChild() override;

  void update() override;  // spawned_child_update
  // The standard wall bounce.
  void wall_contact(const Point2& normal) override;
  // spawned_child_transform: scaled by the size pair, turned by the angle, moved.
  bool build_transform(Mat4& out) override;

  float phase;  // drives the size pulse; advances by the frame time
  // The spawner whose count this child is in, null once it is gone. Kept apart from `target`,
  // which a credited hit may move to a player: the count holds whatever the child follows.
  ChildSpawner* spawner = nullptr;
};

// The spawn factory's constructor: the spawner and its first swarm; null when none can be made.
GameObject* child_spawner_construct(const Point2& position);
// Makes one child within `scatter` of the spawner in x and in y; null when none can be had.
SpawnedChild* child_spawner_make_child(ChildSpawner& spawner, float scatter);
// The child's radius and size at the given phase.
float spawned_child_pulse(float phase);

extern TunableFloat spawned_child_damping;
extern TunableFloat spawned_child_spring;
extern TunableFloat spawned_child_velocity_match;
extern TunableFloat spawned_child_min_radius;
extern TunableFloat spawned_child_max_radius;
extern TunableFloat spawned_child_pulse_rate;
extern TunableFloat child_spawner_spawn_interval;
extern TunableInt child_spawner_spawn_batch;
extern TunableInt child_spawner_initial_children;
extern TunableInt child_spawner_max_children;
// The rows above and the two outline tables, at their places in the construction sequence.
InitializerBlock child_spawner_initializers();

inline constexpr float child_spawner_radius = 20.0f;
inline constexpr float child_spawner_red = 0.6f;
inline constexpr float child_spawner_green = 0.4f;
inline constexpr float child_spawner_initial_scatter = 40.0f;
inline constexpr float child_spawner_drift_kick = 10.0f;
inline constexpr float child_spawner_cruise_speed = 60.0f;
inline constexpr float child_spawner_speed_relax = 0.05f;
inline constexpr float child_spawner_angle_scale = 2.0f * std::numbers::pi_v<float>;
inline constexpr float child_spawner_outline_step = 1.0f / 16.0f;
inline constexpr float spawned_child_pulse_scale = 0.5f;  // (cos + 1) x this spans 0..1
inline constexpr float spawned_child_separation_strength = 1.0f;
inline constexpr float spawned_child_red = 1.0f;
inline constexpr float spawned_child_green = 0.6f;
inline constexpr float spawned_child_angle_scale = 2.0f * std::numbers::pi_v<float>;
inline constexpr float spawned_child_outline_step = 1.0f / 8.0f;

// The shared fallback outlines: the child's a unit circle of 8 segments (scaled by its size), the
// spawner's a circle of 16 segments at the radius of the spawner that built it.
inline constexpr int32_t kSpawnedChildOutlinePoints = 16;
inline constexpr int32_t kChildSpawnerOutlinePoints = 32;
extern Point2 spawned_child_outline[kSpawnedChildOutlinePoints];
extern uint8_t spawned_child_outline_built;
extern Point2 child_spawner_outline[kChildSpawnerOutlinePoints];
extern uint8_t child_spawner_outline_built;

}  // namespace title
