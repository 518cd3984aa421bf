// The engine's binders: a mix output op of an instance adds into one of the output's mix sets
// (the main set of its channel count, or extra mono set k).
#pragma once

#include <cstdint>

namespace title {

class AudioEngine;
class AudioOp;
struct GraphInstance;

// Binds the mix output to the main set of its channel count; false when nothing was bound: a
// null op or instance or an op that is no mix output (reported as an assertion), or an engine
// without a started output (not reported: the caller says what it could not bind).
bool engine_bind_output(AudioEngine* engine, GraphInstance* instance, AudioOp* op);
// Binds a mono mix output to extra mono set k.
bool engine_bind_output_extra(AudioEngine* engine, GraphInstance* instance, AudioOp* op,
                              uint32_t k);

}  // namespace title
