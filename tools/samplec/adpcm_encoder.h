// The ADPCM encoder: each 64-sample block takes the predictor and scale whose codes, chosen
// sample by sample with the decoder's own arithmetic (adpcm_format.h), leave the least squared
// error; the history carried into the next block is the decoder's, so nothing drifts.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/samplec/samplec.h"

namespace prismora::samplec {

// The entry data: the 8-byte header, then the blocks (stereo: alternating channels).
std::vector<uint8_t> EncodeAdpcm(const Pcm& pcm);

}  // namespace prismora::samplec
