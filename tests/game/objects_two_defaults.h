// The tunables of the Spinner, the dividing pair, the chain, the child spawner and the capture
// zone at their registered defaults, for tests and benchmarks that run without the title's
// construction sequence.
#pragma once

#include "objects/capture_zone.h"
#include "objects/enemies/chain.h"
#include "objects/enemies/child_spawner.h"
#include "objects/enemies/dividing_pair.h"
#include "objects/enemies/spinner.h"

namespace prismora::test {

inline void ObjectsTwoTunablesAtDefaults() {
  title::dividing_pair_divide_interval.value = 5.0f;
  title::dividing_pair_population_cap.value = 100;
  title::spinner_spin_per_offset.value = 0.3f;
  title::spinner_push_mode7.value = 0.1f;
  title::chain_turn_spread.value = 0.5f;
  title::chain_grow_interval.value = 0.6f;
  title::chain_regrow_delay.value = 1.5f;
  title::chain_shield_frames.value = 0;
  title::chain_max_segments.value = 12;
  title::chain_segments_per_hit.value = 1;
  title::chain_segment_hits_root.value = 0;
  title::spawned_child_damping.value = 0.92f;
  title::spawned_child_spring.value = 0.05f;
  title::spawned_child_velocity_match.value = 0.05f;
  title::spawned_child_min_radius.value = 3.0f;
  title::spawned_child_max_radius.value = 6.0f;
  title::spawned_child_pulse_rate.value = 5.0f;
  title::child_spawner_spawn_interval.value = 1.0f;
  title::child_spawner_spawn_batch.value = 1;
  title::child_spawner_initial_children.value = 40;
  title::child_spawner_max_children.value = 40;
  title::capture_zone_hold_time.value = 10.0f;
  title::capture_zone_radius.value = 80.0f;
  title::capture_zone_pushes_entities.value = 1;
}

}  // namespace prismora::test
