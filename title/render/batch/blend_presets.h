// The blend-state word and the seven fixed presets every pass selects. Factor codes: 0 zero,
// 1 one, 4 source colour, 6 source alpha, 7 one minus source alpha; operation codes: 0 add,
// 2 minimum, 4 reverse subtract (destination - source).
#pragma once

#include <cstdint>

namespace title {

// Packs the six fields (source factor bits 0-4, operation 5-7, destination factor 8-15, then
// the same for alpha at 16, 21 and 24) and sets the word on render target `target_index`.
void blend_state_set(uint32_t target_index, uint32_t colour_src, uint32_t colour_op,
                     uint32_t colour_dst, uint32_t alpha_src, uint32_t alpha_op,
                     uint32_t alpha_dst);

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
