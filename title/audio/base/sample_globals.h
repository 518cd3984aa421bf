// The sample players' and the streamer's globals in the title's construction sequence: the
// vector-path switches of the block routines (resampling and PCM conversion; read on every call,
// so a change takes effect at the next block; before construction both read 0, the scalar
// paths), the streaming switch, the stream read size, the compressed voices' stream threshold
// and trace switch, and the stream level limit.
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

extern TunableFlag pcm_convert_select_ab;  // resampling: 1 = the vector path
extern TunableFlag pcm_convert_select_cd;  // PCM conversion: 1 = the vector path
extern TunableInt stream_request_bytes;     // 131072
extern TunableInt xma_count_limit;          // 2048: the stream threshold of compressed voices
extern TunableFlag xma_trace;
// While 0 the streamer hands no queued read to its worker (before construction streaming is on).
extern TunableFlag stream_requests_step;
// The final mix's RMS limit: a frame whose level is above it is muted (logged, at most once a
// second). Above full scale, so no frame of valid data is ever muted by it.
extern TunableFloat stream_level_limit;
inline constexpr float kStreamLevelLimit = 4.0f;
bool stream_level_limit_built();
float stream_level_limit_value();

// Indices 418, 420, 421, 424, 427, 428 and 429 of the sequence.
InitializerBlock sample_data_initializers();

bool tunable_flag_value(const TunableFlag& flag);
// Whether streaming is on: the switch once built, on before.
bool streaming_enabled();

}  // namespace title
