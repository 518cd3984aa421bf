/*
 * Sets the device's blend state from six separate fields or from a fixed word; each call replaces
 * the whole word and restores nothing, so a blend holds until the target's next one is set.
 */
#include "render/batch/blend_presets.h"

#include "runtime/gpu/device.h"
#include "render/frame/frame_globals.h"

namespace title {

void blend_state_set(uint32_t target_index, D3DBLEND colour_src, D3DBLENDOP colour_op,
                     D3DBLEND colour_dst, D3DBLEND alpha_src, D3DBLENDOP alpha_op,
                     D3DBLEND alpha_dst) {
  const uint32_t word =
      D3DBlendWord({colour_src, colour_op, colour_dst}, {alpha_src, alpha_op, alpha_dst});
  D3DDevice_SetBlendState(graphics_device, target_index, word);
}

void blend_opaque() { D3DDevice_SetBlendState(graphics_device, 0, kBlendOpaque); }
void blend_additive_alpha() { D3DDevice_SetBlendState(graphics_device, 0, kBlendAdditiveAlpha); }
void blend_additive() { D3DDevice_SetBlendState(graphics_device, 0, kBlendAdditive); }
void blend_alpha() { D3DDevice_SetBlendState(graphics_device, 0, kBlendAlpha); }
void blend_multiply() { D3DDevice_SetBlendState(graphics_device, 0, kBlendMultiply); }
// The low half, 0x0181, splits into source factor 1, operation 4 and destination factor 1.
void blend_reverse_subtract() {
  D3DDevice_SetBlendState(graphics_device, 0, kBlendReverseSubtract);
}
void blend_min() { D3DDevice_SetBlendState(graphics_device, 0, kBlendMin); }

}  // namespace title
