// Every change of the session's state goes through session_set_state, which logs it on the
// "game" category with the frame number, so a trace shows each transition once.
#pragma once

#include <cstdint>

namespace title {

// Frames seen by controls_map_from_pad since start-up.
extern uint32_t session_frame_count;

// Sets the session's state and logs "frame N: state A -> B (reason)" at debug.
void session_set_state(int32_t state, const char* reason);

}  // namespace title
