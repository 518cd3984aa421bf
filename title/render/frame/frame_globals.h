// The renderer's frame-level globals: written by the renderer's start-up, read throughout the
// renderer. One instance each; the device is created once and never released while the title
// runs.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"

namespace title {

extern D3DDevice* graphics_device;
extern float backbuffer_width;   // pixels
extern float backbuffer_height;  // pixels
extern float frame_time;         // fixed time step of one frame
extern uint32_t refresh_rate_hz; // 50 or 60
extern uint8_t video_is_hd;      // 1 in a high-definition mode

}  // namespace title
