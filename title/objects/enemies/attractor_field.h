// The Attractor's force field: the pull of every update while active (entities drawn in along a
// swirl, harmful ones inside the radius swallowed, shots bent sideways) and the push of every hit
// (every object within reach thrown straight away). Both read the Attractor and change other
// objects' velocities; the pull also feeds the Attractor's mass. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class Attractor;

// Walks the entity grid's square around the Attractor, then the bullet grid's. A member is never
// drawn closer than 1 to the centre by a term it would divide by zero with, and a shot at rest is
// bent along the unflipped perpendicular.
void attractor_pull(Attractor& a);
// Walks the all-objects list; sets the Attractor's `repelled`. An object on the centre (nearer than
// attractor_push_min_distance) is pushed at full strength along +x.
void attractor_repel(Attractor& a);

// The square walk's columns (or rows) for a coordinate and a reach: first and last, modulo 32.
struct CellSpan {
  int32_t first;
  int32_t last;
};
CellSpan attractor_cell_span(float centre, float reach);

// The reach of both routines; the square walk collapses at 1024 units, so keep it well under.
inline constexpr float attractor_range = 300.0f;
static_assert(attractor_range < 480.0f);
// Common factor of every velocity change the field makes (units per second).
inline constexpr float attractor_impulse_scale = 60.0f;
// Full-strength push up to this distance, then falling as near / distance.
inline constexpr float attractor_push_near = 60.0f;
// Nearer than this an object has no direction from the centre: it is pushed along +x.
inline constexpr float attractor_push_min_distance = 1e-4f;
// The pull of players, heavy objects and tail segments: reach / distance, capped.
inline constexpr float attractor_pull_reach = 6.0f;
inline constexpr float attractor_pull_cap = 0.2f;
inline constexpr float attractor_segment_cap = 0.1f;
// The pulls that fall with the square of the distance: leaders, spinners, everything else.
inline constexpr float attractor_pull_leader = 600.0f;
inline constexpr float attractor_pull_spinner = 600.0f;
inline constexpr float attractor_pull_other = 800.0f;
inline constexpr float attractor_pull_other_cap = 0.3f;
// Swirl per unit of pull; 0 pulls straight in, 1 pushes at right angles.
inline constexpr float attractor_swirl_scale = 1.0f;
// Heavy objects (other Attractors): pull factor, and their swirl factor, pooled in the data with
// the kill's rim factor and seeded equal.
inline constexpr float attractor_heavy_pull_scale = 0.5f;
inline constexpr float attractor_heavy_swirl_factor = 0.9f;
// Shots: bent by bend x min(near / distance, cap) per update, flipped to bend with their motion.
inline constexpr float attractor_bullet_near = 40.0f;
inline constexpr float attractor_bullet_bend = 40.0f;
inline constexpr float attractor_bullet_flip = -1.0f;
// No pull term is formed nearer than this, whatever the radius.
inline constexpr float attractor_pull_min_distance = 1.0f;
// A shot slower than this has no direction: it is bent along the unflipped perpendicular.
inline constexpr float attractor_bullet_rest_speed = 1e-4f;

}  // namespace title
