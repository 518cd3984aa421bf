// The frame clock: the fixed time step of one frame and the refresh rate it follows. The
// renderer's start-up sets both from the video mode; the simulation, the flow and the pages read
// them. Kept here, below everything, so a reader of the clock needs no renderer or device.
#pragma once

#include <cstdint>

namespace title {

extern float frame_time;          // fixed time step of one frame, seconds
extern uint32_t refresh_rate_hz;  // 50 or 60

}  // namespace title
