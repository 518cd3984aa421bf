// The mixing pass that folds a frame of one layout into another, and the final mix: the
// output's ready frames folded into a platform voice's pass buffer, then guarded so the device
// never receives a non-finite sample, a runaway sample or a frame above the level limit.
#pragma once

#include <atomic>
#include <cstdint>

namespace title {

class AudioOutput;

enum MixerMode : uint32_t { kMixCopy = 0, kMixAdd = 1, kMixAddScaled = 2 };

// Folds source (source_channels planar blocks of 256) into destination. Pairs: 1<-1, 6<-6,
// 6<-5 (source 3,4 to 5.1's rears), 6<-2 (fronts), 6<-1 (centre); any other pair, and modes
// above 2, write nothing. Copy zeroes the destination channels that have no source.
void audio_mixer_pass(float* destination, uint32_t destination_channels, const float* source,
                      uint32_t source_channels, uint32_t mode, float gain);

// Gain of each set folded by the final mix.
inline constexpr float kFinalMixGain = 0.5f;
// Magnitude above which a sample means the graphs ran away: the pass becomes silence.
inline constexpr float kSampleLimit = 8.0f;
static_assert(kSampleLimit == 8.0f);
// The RMS level limit: the `stream_level_limit` named variable once the globals have built it
// (the console may change it), its default before.
float audio_final_mix_rms_limit();

// Selector of the four main sets; any other value is the index of an extra mono set.
inline constexpr uint32_t kFinalMixMainSets = 0xFFFFFFFFu;

// Adds the output's next ready frame (main sets, or extra set `selector`) into buffer
// (channels x 256, planar), then applies the guards. A null output leaves the buffer as it is.
// The buffer is a pass's sum begun at +0.0: a set of +0.0 throughout is not added, which is the
// same for every buffer that holds no -0.0. Gives the channels (bit c) the guards found holding
// only zeros of either sign (all of them once it silenced the pass); 0 for a null output.
uint32_t audio_final_mix(AudioOutput* output, uint32_t selector, float* buffer, uint32_t channels);

// The guards alone: true when the buffer was silenced. Trips are counted and logged at most
// once a second.
bool audio_final_mix_guard(float* buffer, uint32_t channels);
uint32_t audio_final_mix_guard_trips();

}  // namespace title
