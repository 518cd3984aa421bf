/*
 * Defines shared frame state, null or zero until start-up writes it.
 */
#include "render/frame/frame_globals.h"

namespace title {

D3DDevice* graphics_device = nullptr;
float backbuffer_width = 0.0f;
float backbuffer_height = 0.0f;
uint8_t video_is_hd = 0;

}  // namespace title
