/*
 * Defines the audio tunables and developer commands and registers them by name. Each has a small
 * construct function that supplies its name, and for a tunable its default and range, while the
 * table at the end pairs that function with its place in the start-up sequence. The definitions
 * themselves carry no defaults; those come with the construct functions. A new variable therefore
 * needs a definition, a construct function and a table entry.
 */
#include "audio/cues/cue_manager_globals.h"

#include "audio/cues/bank_loading.h"
#include "audio/cues/cue_interface.h"
#include "foundation/global_families.h"

namespace title {

// While set, audio_reverb_update fills the current set from the tunables, reads no master outputs
// and ignores the publish flag.
TunableFlag audio_reverb_override;
// Has an effect only while the override is clear; the tunables then follow the master's outputs
// frame by frame.
TunableFlag audio_reverb_publish;
TunableInt audio_reverb_room;
TunableInt audio_reverb_room_hf;
TunableFloat audio_reverb_room_rolloff;
TunableFloat audio_reverb_decay_time;
TunableFloat audio_reverb_decay_hf_ratio;
TunableInt audio_reverb_reflections;
TunableFloat audio_reverb_reflections_delay;
TunableInt audio_reverb_level;
TunableFloat audio_reverb_delay;
TunableFloat audio_reverb_diffusion;
TunableFloat audio_reverb_density;
TunableFloat audio_reverb_hf_reference;
TunableInt audio_unread_int;
TunableFloat audio_unread_float;
CommandEntry audio_reload_command;
CommandEntry audio_check_names_command;
TunableFlag audio_music_mute;
TunableFlag audio_trace_cues;

namespace {

// The I3DL2 defaults and ranges (levels in hundredths of a decibel, times in seconds,
// diffusion and density in percent, the reference in hertz).
void override_construct() { global_flag_tunable(audio_reverb_override, "audio_reverb_override", false); }
// On by default, so that switching the override on starts from the values last heard from the bank
// instead of jumping to the defaults below.
void publish_construct() { global_flag_tunable(audio_reverb_publish, "audio_reverb_publish", true); }
// The numbers are default, minimum, maximum. In hundredths of a decibel, -1000 is -10 dB and the
// range runs from -100 dB to 0 dB.
void room_construct() { global_int_tunable(audio_reverb_room, "audio_reverb_room", -1000, -10000, 0); }
void room_hf_construct() {
  global_int_tunable(audio_reverb_room_hf, "audio_reverb_room_hf", -454, -10000, 0);
}
void rolloff_construct() {
  global_float_tunable(audio_reverb_room_rolloff, "audio_reverb_room_rolloff", 0.0f, 0.0f, 10.0f);
}
void decay_time_construct() {
  global_float_tunable(audio_reverb_decay_time, "audio_reverb_decay_time", 1.49f, 0.1f, 20.0f);
}
void decay_hf_construct() {
  global_float_tunable(audio_reverb_decay_hf_ratio, "audio_reverb_decay_hf_ratio", 0.83f, 0.1f,
                       2.0f);
}
void reflections_construct() {
  // The default is -16.46 dB, and the maximum of 1000 allows 10 dB of gain, where the two room
  // levels stop at 0.
  global_int_tunable(audio_reverb_reflections, "audio_reverb_reflections", -1646, -10000, 1000);
}
void reflections_delay_construct() {
  // In seconds: a default of 2 ms and a maximum of 300 ms.
  global_float_tunable(audio_reverb_reflections_delay, "audio_reverb_reflections_delay", 0.002f,
                       0.0f, 0.3f);
}
// The default is 0.53 dB, with up to 20 dB of gain allowed.
void level_construct() { global_int_tunable(audio_reverb_level, "audio_reverb_level", 53, -10000, 2000); }
void delay_construct() {
  global_float_tunable(audio_reverb_delay, "audio_reverb_delay", 0.003f, 0.0f, 0.1f);
}
void diffusion_construct() {
  global_float_tunable(audio_reverb_diffusion, "audio_reverb_diffusion", 100.0f, 0.0f, 100.0f);
}
void density_construct() {
  global_float_tunable(audio_reverb_density, "audio_reverb_density", 100.0f, 0.0f, 100.0f);
}
void hf_reference_construct() {
  global_float_tunable(audio_reverb_hf_reference, "audio_reverb_hf_reference", 5000.0f, 20.0f,
                       20000.0f);
}
void unread_int_construct() { global_int_tunable(audio_unread_int, "audio_unread_int", 0, -10000, 0); }
void unread_float_construct() {
  global_float_tunable(audio_unread_float, "audio_unread_float", 100.0f, 20.0f, 20000.0f);
}
// Both commands ignore the integer argument they are called with.
void reload_construct() {
  global_command_entry(audio_reload_command, "audio_cmd_reload_banks",
                       [](int32_t) { audio_banks_reload(); }, 0);
}
void check_names_construct() {
  global_command_entry(audio_check_names_command, "audio_cmd_check_names",
                       [](int32_t) { audio_check_names(); }, 0);
}
void music_mute_construct() { global_flag_tunable(audio_music_mute, "audio_music_mute", false); }
void trace_cues_construct() { global_flag_tunable(audio_trace_cues, "audio_trace_cues", false); }

// The indices run from 301 to 320 without a gap or repeat, in the order the variables are defined,
// and must stay in step with the range stated in the header.
constexpr GlobalInitializer kInitializers[] = {
    {301, override_construct},          {302, publish_construct},
    {303, room_construct},              {304, room_hf_construct},
    {305, rolloff_construct},           {306, decay_time_construct},
    {307, decay_hf_construct},          {308, reflections_construct},
    {309, reflections_delay_construct}, {310, level_construct},
    {311, delay_construct},             {312, diffusion_construct},
    {313, density_construct},           {314, hf_reference_construct},
    {315, unread_int_construct},        {316, unread_float_construct},
    {317, reload_construct},            {318, check_names_construct},
    {319, music_mute_construct},        {320, trace_cues_construct},
};

}  // namespace

// The table has static storage, so a block that refers to it stays valid after the return.
InitializerBlock audio_cue_manager_initializers() { return kInitializers; }

}  // namespace title
