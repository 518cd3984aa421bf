// The block one-pole low-pass filter y[n] = a y[n-1] + b (x[n] + x[n-1]), in place, four samples
// at a time in its look-ahead form (no dependency between the four lanes of a group). The
// compressed voices' filter runs it on each decoded block.
#pragma once

#include <cstdint>

#include "audio/graph/affine.h"

namespace title {

// Filters exactly `count` samples of buffer in place. The histories hold the last four inputs
// and outputs (oldest in x) and are updated with the last four of this call, reaching back into
// the previous histories when count is below 4. b's x is the feed-forward gain; a holds the pole
// in every element.
void audio_onepole_filter_inplace(float* buffer, AudioVec4* input_history,
                                  AudioVec4* output_history, uint32_t count, AudioVec4 b,
                                  AudioVec4 a);

}  // namespace title
