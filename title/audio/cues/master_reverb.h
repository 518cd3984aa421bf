// The master reverb: the master bank's outputs 1 to 12 carry the twelve I3DL2 reverb parameters.
// Each frame they are read (or, with the override set, taken from the tunables), mirrored into
// the tunables, and the whole block is sent to the engine only when a value changed.
#pragma once

#include "audio/cues/audio_bank_record.h"

namespace title {

inline constexpr int32_t kReverbParamCount = 12;

// Resolves the master's twelve parameter outputs into its output slots 1..12 and takes their
// values into the tunables and the current set. Last step of start-up.
void audio_reverb_init(AudioBankRecord* master);
// Once per frame.
void audio_reverb_update(AudioBankRecord* master);

// The current set (integer parameters held as floats).
const float* audio_reverb_current();
// Back to the starting contents (both sets zero).
void audio_reverb_reset();

}  // namespace title
