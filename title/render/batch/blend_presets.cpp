#include "render/batch/blend_presets.h"

#include "runtime/gpu/device.h"
#include "render/frame/frame_globals.h"

namespace title {

void blend_state_set(uint32_t target_index, uint32_t colour_src, uint32_t colour_op,
                     uint32_t colour_dst, uint32_t alpha_src, uint32_t alpha_op,
                     uint32_t alpha_dst) {
  // alpha_dst needs no mask: the shift drops all but its low 8 bits.
  const uint32_t word = (colour_src & 0x1F) | (colour_op & 7) << 5 | (colour_dst & 0xFF) << 8 |
                        (alpha_src & 0x1F) << 16 | (alpha_op & 7) << 21 | alpha_dst << 24;
  D3DDevice_SetBlendState(graphics_device, target_index, word);
}

void blend_opaque() { D3DDevice_SetBlendState(graphics_device, 0, kBlendOpaque); }
void blend_additive_alpha() { D3DDevice_SetBlendState(graphics_device, 0, kBlendAdditiveAlpha); }
void blend_additive() { D3DDevice_SetBlendState(graphics_device, 0, kBlendAdditive); }
void blend_alpha() { D3DDevice_SetBlendState(graphics_device, 0, kBlendAlpha); }
void blend_multiply() { D3DDevice_SetBlendState(graphics_device, 0, kBlendMultiply); }
void blend_reverse_subtract() {
  D3DDevice_SetBlendState(graphics_device, 0, kBlendReverseSubtract);
}
void blend_min() { D3DDevice_SetBlendState(graphics_device, 0, kBlendMin); }

}  // namespace title
