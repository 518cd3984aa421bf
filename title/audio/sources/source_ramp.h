// The playback stage of a source voice: the graph core's ramp state, with the source's own
// operations on it. The ramp plays the reader attached as its input at the rate handed to the
// reader every tick and glides to its target gain; its input-active byte is the voice's
// running byte, set by a start and cleared by a stop or once the reader's data has ended.
#pragma once

#include <cstdint>

#include "audio/graph/graph_instance.h"
#include "audio/graph/ramp_state.h"

namespace title {

// The kind a ramp names for a reader input.
inline constexpr int32_t kRampInputReader = 0;

// Builds the ramp for `inputs` kernel slots (destinations), every slot empty.
void source_ramp_init(RampState* ramp, uint32_t channels, uint16_t inputs, uint8_t step_mode);
// The ramp pulls its frames from the reader at that state-area offset; it plays nothing until
// a start.
void source_ramp_attach(RampState* ramp, int32_t kind, uint32_t reader_offset);
void source_ramp_set_rate(RampState* ramp, float rate);
void source_ramp_set_gain(RampState* ramp, float gain);
// Whether the voice plays its data (a voice that only lets out its last held samples does not).
uint8_t source_ramp_is_running(const RampState* ramp, GraphInstance* instance);
// Seeks the attached reader (when one was built) and lets the next tick start from silence.
void source_ramp_set_start(RampState* ramp, GraphInstance* instance, uint32_t frame);
// Starts the attached reader, when one was built, and marks the ramp running. The sound begins
// at the instance's tick.start_offset in this tick (a cue's place in its frame; 0 otherwise).
void source_ramp_start(RampState* ramp, GraphInstance* instance);
// Stops the attached reader (when one was built) and clears the running byte.
void source_ramp_stop(RampState* ramp, GraphInstance* instance);
void source_ramp_destroy(RampState* ramp);

}  // namespace title
