// The blend-state word and the seven fixed presets every pass selects. The presets use the
// factors zero, one, source colour, source alpha and one minus source alpha, and the operations
// add, minimum and reverse subtract (destination - source): D3DBLEND and D3DBLENDOP.
#pragma once

#include <cstdint>

#include "runtime/gpu/device.h"

namespace title {

// Packs the six fields (source factor bits 0-4, operation 5-7, destination factor 8-15, then
// the same for alpha at 16, 21 and 24) and sets the word on render target `target_index`.
void blend_state_set(uint32_t target_index, D3DBLEND colour_src, D3DBLENDOP colour_op,
                     D3DBLEND colour_dst, D3DBLEND alpha_src, D3DBLENDOP alpha_op,
                     D3DBLEND alpha_dst);

// Each sets its word on render target 0.
inline constexpr uint32_t kBlendOpaque = 0x00010001;
inline constexpr uint32_t kBlendAdditiveAlpha = 0x01010106;
inline constexpr uint32_t kBlendAdditive = 0x01010101;
inline constexpr uint32_t kBlendAlpha = 0x01010706;
inline constexpr uint32_t kBlendMultiply = 0x00010400;
inline constexpr uint32_t kBlendReverseSubtract = 0x01800181;
inline constexpr uint32_t kBlendMin = 0x01000741;

void blend_opaque();
void blend_additive_alpha();
void blend_additive();
void blend_alpha();
void blend_multiply();
void blend_reverse_subtract();
void blend_min();

}  // namespace title
