// The renderer's frame-level globals: written by the renderer's start-up, read throughout the
// renderer. One instance each; the device is created once and never released while the title
// runs. The frame clock the start-up also sets lives below everything, in
// foundation/frame_clock.h.
#pragma once

#include <cstdint>

#include "foundation/frame_clock.h"
#include "runtime/gpu/device.h"

namespace title {

extern D3DDevice* graphics_device;
extern float backbuffer_width;   // pixels
extern float backbuffer_height;  // pixels
extern uint8_t video_is_hd;      // 1 in a high-definition mode

}  // namespace title
