// The services the actors reach outside their own subsystem on every frame: cues, the
// millisecond tick, particles and the colour field. Each goes through one swappable routine, so
// tests record what an update asked for without a running audio engine or particle pool.
// Main thread only.
#pragma once

#include <cstdint>

#include "audio/cues/cue_ids.h"
#include "foundation/vector_types.h"

namespace title {

struct ActorServices {
  void (*play_cue)(CueId cue_id);
  uint32_t (*tick_count)();  // the console's millisecond tick, wrapping at 2^32
  void (*particle_alloc)(const Vec4& position, const Vec4& velocity, const Vec4& colour);
  // Reads only the position, the count and the speed (the colours are the burst's own).
  void (*emit_burst)(const Vec4& position, int32_t count, float speed);
  void (*colour_cycle)(Vec4& out, const Vec4& point, float phase_offset);
  // Where the next cue's sound happens across the arena (x from -500 to 500).
  void (*place_cue)(float x);
};

// The routines in force; the defaults call the audio cue manager, the kernel's tick count and the
// world's particle pool and emitters.
ActorServices& actor_services();
// Puts the defaults back (tests call it in their tear-down).
void actor_services_reset();

inline void actor_play_cue(CueId cue_id) { actor_services().play_cue(cue_id); }
// The cue played where it happens: its sound placed at x across the arena.
inline void actor_play_cue_at(CueId cue_id, float x) {
  actor_services().place_cue(x);
  actor_services().play_cue(cue_id);
}

}  // namespace title
