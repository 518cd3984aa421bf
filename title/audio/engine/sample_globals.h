// The sample players' switches in the title's construction sequence: the vector-path switches
// of the block routines (resampling and PCM conversion). Read on every call, so a change takes
// effect at the next block; before construction both read 0 (the scalar paths).
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

extern TunableFlag pcm_convert_select_ab;  // resampling: 1 = the vector path
extern TunableFlag pcm_convert_select_cd;  // PCM conversion: 1 = the vector path

// Indices 428 and 429 of the sequence.
InitializerBlock sample_data_initializers();

bool tunable_flag_value(const TunableFlag& flag);

}  // namespace title
