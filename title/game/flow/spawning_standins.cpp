// Stand-ins for the other modes' director and the spawn classes still being built: the director
// brings nothing in, its debug command does nothing, and a class without its constructor makes
// nothing (the spawn factory treats that as a failed allocation). When the real routine lands,
// delete its stand-in here in the same commit.
#include "game/flow/frame_steps.h"
#include "game/flow/scripted_mode.h"
#include "game/flow/spawn_constructors.h"

namespace title {

void director_update() {}
void director_state_reset() {}

void director_debug_bump(int32_t) {}

}  // namespace title
