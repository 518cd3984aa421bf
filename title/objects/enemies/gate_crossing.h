// The gate crossing pass and the beams: whole-pair routines over the GatePost list. Once per
// frame, after the objects and the shots and before the pickups, every live pair is tested against
// every live player: a player who crossed the beam (or stands in its band) between the posts sets
// off a gate Blast at each post, advances the slot's combo with its cue, and kills both posts with
// cause 5, credited to the player. The beams draw as glow lines that flash when a shot bounces off
// them. Main thread only.
#pragma once

#include <cstdint>

namespace title {

// The crossing pass (pairs appearing included; pairs nearer than 1 apart skipped).
void gate_posts_update();
// Glow lines between the two posts of every gate pair, into the object glow pair the frame's
// object fill holds open.
void gate_beams_draw();

// Half-width of the band around the beam that catches a player standing in it.
inline constexpr float gate_beam_half_width = 6.0f;
// Each gate Blast grows by this share of its radius per frame.
inline constexpr float gate_blast_radius = 120.0f;
inline constexpr float gate_blast_growth_share = 0.1f;
inline constexpr int32_t kGateComboMax = 5;
inline constexpr float gate_beam_width = 1.0f;

}  // namespace title
