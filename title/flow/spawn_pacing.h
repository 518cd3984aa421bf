// Spawn pacing: the level, countdowns and tallies that decide when the timed mode's next wave
// comes and how large it is, fed by kills, pickups, bombs and deaths; and the reset of the whole
// spawn state at the start of a game. Main thread only.
#pragma once

#include <cstdint>

namespace title {

class GameObject;

struct SpawnPacing {
  float wave_timer;            // seconds to the next wave; runs once resume_delay has run out
  float resume_delay;          // seconds the wave timer stands still
  int32_t kill_weight;         // kill weights since the last wave (saturating)
  int32_t collected;           // pickup values since the last wave (saturating)
  int32_t level;               // spawn points of the last wave; never below 0
  int32_t attractor_cooldown;  // waves before the next Attractor; kept across games
  int32_t gate_cooldown;       // waves before the next gate pair; kept across games
};

extern SpawnPacing spawn_pacing;

// At every world reset: the first-spawn flags, the other modes' director, the wave script and
// the pacing (the cooldowns carry over).
void spawn_state_reset();
// Timers, tallies and level back to their start; the cooldowns keep their values.
void spawn_pacing_reset();
// The victim's kill weight by its type (0 for null and for types without one).
int32_t spawn_kill_weight(const GameObject* victim);

// a + b and a - b, held at the ends of the 32-bit range.
int32_t saturating_add(int32_t a, int32_t b);
int32_t saturating_sub(int32_t a, int32_t b);

}  // namespace title
