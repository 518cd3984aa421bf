// Stand-ins for the scripted mode, the other modes' director and the spawn classes still being
// built: the wave script and the director bring nothing in, their debug commands do nothing, and
// a class without its constructor makes nothing (the spawn factory treats that as a failed
// allocation). When the real routine lands, delete its stand-in here in the same commit.
#include "game/flow/frame_steps.h"
#include "game/flow/scripted_mode.h"
#include "game/flow/spawn_constructors.h"

namespace title {

void scripted_mode_update() {}
bool scripted_mode_finished() { return false; }
int32_t scripted_mode_get_value() { return 0; }
void script_state_reset() {}

void script_debug_reset(int32_t) {}
void script_debug_end_stage_1(int32_t) {}
void script_debug_end_stage_2(int32_t) {}
void script_debug_end_stage_3(int32_t) {}


}  // namespace title
