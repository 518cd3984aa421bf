/*
 * Keeps one mutable table of routines behind the actors' outside services; callers receive a
 * reference to it, so a swapped entry stays in force until the reset copies the constant defaults
 * back.
 */
#include "objects/actor_services.h"

#include "audio/cues/audio_services.h"
#include "runtime/kernel/tick_count.h"
#include "world/effects.h"
#include "world/particle_pool.h"
#include "world/particles.h"

namespace title {

namespace {


constexpr ActorServices kDefaults{
    audio_play_cue,
    zev::kernel::GetTickCount,
    particle_alloc,
    effect_emit_plain_burst,
    effect_colour_cycle,
    audio_place_next_cue,
};

ActorServices services = kDefaults;

}  // namespace

ActorServices& actor_services() { return services; }

void actor_services_reset() { services = kDefaults; }

}  // namespace title
