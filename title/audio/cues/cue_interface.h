// The title's whole view of sound: cues played by id, controls set by id, outputs read by id, on
// every loaded bank that defines them. Main thread; fire and forget: nothing is reported back.
// (`audio_play_cue` itself is declared in audio_services.h.)
#pragma once

#include <cstdint>

#include "audio/cues/audio_bank_record.h"
#include "audio/cues/cue_ids.h"

namespace title {

// Sets the control on banks A, B, the master, then 1 to 6 (each that defines it).
void audio_set_control(int32_t control_id, float value);
// Output 0 of numbered bank 3, or kAudioOutputFallback when it cannot be read.
float audio_get_bank3_output0();
// The same on one bank only (cues never sound on the master bank through audio_play_cue, but do
// through this).
void audio_bank_play_cue(AudioBankRecord* bank, CueId cue_id);
void audio_bank_set_control(AudioBankRecord* bank, int32_t control_id, float value);

// 1 when the record is given and holds a handle for the id (graph and instance not tested).
int32_t audio_bank_has_cue(const AudioBankRecord* bank, CueId id);
int32_t audio_bank_has_control(const AudioBankRecord* bank, int32_t id);
int32_t audio_bank_has_output(const AudioBankRecord* bank, int32_t id);
// 1 when any of the nine records holds a handle for the id (master, A, B, then 1 to 6).
int32_t audio_cue_defined(CueId id);
int32_t audio_control_defined(int32_t id);
int32_t audio_output_defined(int32_t id);

// Debug command: prints every name of the three tables that no bank defines.
void audio_check_names();

inline constexpr float kAudioOutputFallback = 0.0f;

}  // namespace title
