// The collision side of the shots: the per-frame hit pass, the swept test of one shot against the
// entities it passed this frame, the bounce off gate beams, and the threat queries enemies use to
// react to shots. Every search walks a cell grid in the one cell-walk order. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

class Bullet;

// For each live shot of the bullet list, oldest first: the gate test, then the swept test.
// Called once per frame after every object moved.
void bullets_update_all();
// The swept test: of the entities the shot's segment of this frame touches, the first in walk
// order is struck (at most one per call). A shot that did not move strikes nothing.
void bullet_step(Bullet& bullet);
// Bounces the shot off the first gate beam it crossed this frame, back to the side it came from.
void bullet_gate_test(Bullet& bullet);
// The most threatening live player shot within the radius of the point, or null: the nearest,
// weighted toward shots flying at the point. A shot at the point is the most threatening; one at
// rest counts as flying across.
Bullet* bullet_find_near(const Point2& point, float radius);
// The same, never returning `except`.
Bullet* bullet_find_near_except(const Point2& point, const Bullet* except, float radius);

// Constants of the tests, by role.
inline constexpr float step_mid_factor = 0.5f;  // the search square's centre along the segment
inline constexpr float gate_push_out = 4.0f;    // how far a bounced shot ends off the beam
inline constexpr float threat_weight = 0.5f;    // how much aim counts against distance

}  // namespace title
