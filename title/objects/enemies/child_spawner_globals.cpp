// The SpawnedChild's and the ChildSpawner's registry rows and their outline tables, at their
// places in the construction sequence.
#include "foundation/global_families.h"
#include "objects/enemies/child_spawner.h"

namespace title {

TunableFloat spawned_child_damping;
TunableFloat spawned_child_spring;
TunableFloat spawned_child_velocity_match;
TunableFloat spawned_child_min_radius;
TunableFloat spawned_child_max_radius;
TunableFloat spawned_child_pulse_rate;
TunableFloat child_spawner_spawn_interval;
TunableInt child_spawner_spawn_batch;
TunableInt child_spawner_initial_children;
TunableInt child_spawner_max_children;

namespace {

// The children's radii stay well inside the separation's search bound.
constexpr float kChildRadiusMax = 20.0f;

constexpr GlobalInitializer kInitializers[] = {
    // Below 1, or the swarm would never settle.
    {64, [] {
       global_float_tunable(spawned_child_damping, "spawned_child_damping", 0.92f, 0.5f, 0.99f);
     }},
    {65, [] {
       global_float_tunable(spawned_child_spring, "spawned_child_spring", 0.05f, 0.0f, 1.0f);
     }},
    {66, [] {
       global_float_tunable(spawned_child_velocity_match, "spawned_child_velocity_match", 0.05f,
                            0.0f, 1.0f);
     }},
    {67, [] {
       global_float_tunable(spawned_child_min_radius, "spawned_child_min_radius", 3.0f, 0.0f,
                            kChildRadiusMax);
     }},
    {68, [] {
       global_float_tunable(spawned_child_max_radius, "spawned_child_max_radius", 6.0f, 0.0f,
                            kChildRadiusMax);
     }},
    {69, [] {
       global_float_tunable(spawned_child_pulse_rate, "spawned_child_pulse_rate", 5.0f, 0.0f,
                            20.0f);
     }},
    {70, [] {
       for (Point2& p : spawned_child_outline) p = Point2{0.0f, 0.0f};
     }},
    // A zero interval would release children every frame.
    {71, [] {
       global_float_tunable(child_spawner_spawn_interval, "child_spawner_spawn_interval", 1.0f,
                            0.1f, 10.0f);
     }},
    {72, [] {
       global_int_tunable(child_spawner_spawn_batch, "child_spawner_spawn_batch", 1, 1, 100);
     }},
    // Every child is an entity with its own update and separation search: bounded.
    {73, [] {
       global_int_tunable(child_spawner_initial_children, "child_spawner_initial_children", 40, 1,
                          500);
     }},
    {74, [] {
       global_int_tunable(child_spawner_max_children, "child_spawner_max_children", 40, 0, 500);
     }},
    {75, [] {
       for (Point2& p : child_spawner_outline) p = Point2{0.0f, 0.0f};
     }},
};

}  // namespace

InitializerBlock child_spawner_initializers() { return kInitializers; }

}  // namespace title
