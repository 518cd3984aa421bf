// The other modes' director: one state record that brings the enemies of game modes 1 and 3 to 7
// in. A pause runs between spawn events; each event raises the progress, which shortens the
// pauses and opens later kinds; the four arena sides are handed out in a shuffled order; when
// every player went down a long pause follows. Mode 1 runs a phase machine (its mixed waves and
// four special phases); modes 3 to 7 each have one event. Main thread only.
#pragma once

#include <cstdint>

#include "wave_script/spawn_codes.h"

namespace title {

struct DirectorState {
  int32_t edge_order[4];   // a permutation of the sides 0..3, handed out in order
  uint8_t edge_flags[4];   // 1: the side at that position gets the full-wall variant
  int32_t edge_index;      // next position to hand out; 5 after a reset (no order built yet)
  uint8_t edge_alternate;  // toggled by every new order; picks the facing wall of a half line
  uint8_t edge_flag;       // the flag of the side last handed out
  float progress;          // grows at every event; drives every count, gate and pause
  float pause;             // seconds to the next event
  int32_t phase;           // mode 1: 0 mixed waves, 1 corners, 2 rings, 3 triple corners, 4 wall
  SpawnCode phase_code;    // mode 1: spawn code of the phase's corner or ring enemies
  int32_t phase_count;     // mode 1: repetitions left, and the size of a ring
};

extern DirectorState director_state;

// Per frame in modes 1 and 3 to 7 while a player lives: the all-down pause, the early ends of a
// pause, the countdown and, once it has run out, the event of the mode.
void director_update();
// At every game start: the pause before the first event, progress at rest, phase 0, a new order.
void director_state_reset();
// The next side of the order (a new order, or the same again in a single-player game whose side
// has neither fired nor been hit, once it is used up); counts the edge wave and sets edge_flag.
int32_t director_next_edge();
// A new shuffled side order and full-wall flags; never starts with the side that ended the last
// order; a game's first order alternates the pair of sides 2 and 3 with the pair 0 and 1.
void director_build_edge_order();
// Live Chasers, WobbleChasers, Splitters and TailLeaders that hurt on contact.
int32_t director_count_chasers();
// progress += kCalmGateFrom; gives the new progress (the debug bump).
float director_progress_advance();
float director_progress_get();

// A pause ramp: base - slope x progress (rounded once); at or below the floor threshold the floor
// value; at or above the ceiling threshold (tested on the unclamped value, and winning) the
// ceiling value.
struct DirectorRamp {
  float base;
  float slope;
  float floor_threshold;
  double floor_value;
  float ceiling_threshold;
  double ceiling_value;
};
float director_ramp(const DirectorRamp& ramp, float progress);

// The events of modes 3 to 7.
void director_mode3_event();
void director_mode4_event();
void director_mode5_event();
void director_mode6_event();
void director_mode7_event();

// Mode 1: the mixed wave of phase 0 and the four special phases.
void mix_phase_step();
void corner_phase_step();
void ring_phase_step();
void triple_phase_step();
void wall_phase_step();

// One word of the game generator as a fraction in [0, 1].
float director_random_fraction();

// What the last event was, for the per-event debug line (a static text).
void director_trace_label(const char* label);

}  // namespace title
