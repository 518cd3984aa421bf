// What the sample players (the ADPCM cursors and the PCM readers) share: their constants, the
// playback rate of a sample rate and pitch, the smoothing filter's coefficients for a rate, the
// source notification at the end of the data.
#pragma once

#include <cstdint>

#include "audio/base/stream_access.h"

namespace title {

class AudioOp;
struct GraphInstance;

// Source frames fetched per tick at rate 1 (the block length).
inline constexpr float kPlayerBlockLength = 256.0f;
// The rounding half of the fetch count; also the rate above which the smoothing narrows.
inline constexpr float kPlayerHalf = 0.5f;
inline constexpr float kPlayerUnit = 1.0f;
// Scales the arc tangent's argument of the smoothing coefficients.
inline constexpr float kSmoothingCutoffScale = 4.0f;
// Bandwidth factor of a cursor's first coefficients.
inline constexpr float kSmoothingInitialBandwidth = 1.0f;
// Turns a sample rate in Hz into source frames per output sample.
inline constexpr float kPlayerRateScale = 1.0f / 48000.0f;
// A tick fetches at most 1024 frames (the work buffers), so the rate stays at or below 4.
inline constexpr float kPlayerMaxRate = 4.0f;
inline constexpr float kPlayerMinRate = 1.0f / 64.0f;
inline constexpr uint32_t kPlayerMaxFetch = 1024;
// Scratch room of the ADPCM cursors: a guard slot and 1027 source samples.
inline constexpr uint32_t kCursorScratchSamples = 1027;

// clamp(x) to [min, max] rate; a NaN passes through.
float player_clamp_rate(float rate);
// clamp(float(sample_rate) x rate scale x pitch).
float player_rate_for_pitch(uint32_t sample_rate, double pitch);
// The frames a tick fetches at a rate: trunc(block length x rate + half), clamped to limit.
uint32_t player_fetch_count(float rate, uint32_t limit);
// The smoothing coefficients for a rate: gain b0 and feedback c1 of
// y[n] = b0 (x[n] + x[n-1]) + c1 y[n-1]; unit gain at zero frequency.
void player_smoothing_coefficients(float rate, float* gain, float* feedback);

// At the last tick of a control frame the rate segment moves on: from := to, to := next.
void player_advance_rates(float* rate_from, float* rate_to, float rate_next, uint16_t tick_index,
                          uint16_t ticks_per_control_frame);

// The owner told at the end of the data: opcode 0 means none. The sources name the instance
// that plays the reader, so the notice never depends on which instance happens to be ticking.
struct PlayerOwner {
  uint32_t opcode = 0;
  AudioOp* op = nullptr;
  GraphInstance* instance = nullptr;
};
// Runs the end-of-data entry of the sample-source classes (with the owner's instance; the
// plain broadcast without one); any other owner (a tool's or a test's own class) takes the plain
// notice.
void source_op_notify(const PlayerOwner& owner);


}  // namespace title
