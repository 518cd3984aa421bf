// The cue manager's registered variables: the reverb switches and parameter tunables, the
// developer commands (reload the banks, check the names), the music mute and the cue trace.
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

extern TunableFlag audio_reverb_override;  // the tunables drive the reverb
extern TunableFlag audio_reverb_publish;   // master outputs are copied into the tunables
// The twelve reverb parameters in block order; the four integer ones are TunableInts.
extern TunableInt audio_reverb_room;
extern TunableInt audio_reverb_room_hf;
extern TunableFloat audio_reverb_room_rolloff;
extern TunableFloat audio_reverb_decay_time;
extern TunableFloat audio_reverb_decay_hf_ratio;
extern TunableInt audio_reverb_reflections;
extern TunableFloat audio_reverb_reflections_delay;
extern TunableInt audio_reverb_level;
extern TunableFloat audio_reverb_delay;
extern TunableFloat audio_reverb_diffusion;
extern TunableFloat audio_reverb_density;
extern TunableFloat audio_reverb_hf_reference;
// Two tunables nothing reads.
extern TunableInt audio_unread_int;
extern TunableFloat audio_unread_float;
extern CommandEntry audio_reload_command;
extern CommandEntry audio_check_names_command;
extern TunableFlag audio_music_mute;  // control 9 stays at the off level while set
extern TunableFlag audio_trace_cues;  // prints each played cue's names

// Indices 301..320 of the sequence.
InitializerBlock audio_cue_manager_initializers();

}  // namespace title
