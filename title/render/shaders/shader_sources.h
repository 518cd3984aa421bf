// GLSL 330 sources of the 26 programs, written against the device's prelude (registers vc[]/pc[],
// samplers s0-s15, attributes in_position/in_normal/in_texcoord/in_color, zev_set_position,
// zev_point_coord, out_colour). Internal to the program table.
#pragma once

#include "runtime/gpu/device.h"

namespace title::shader_sources {

// Screen-quad programs: one vertex shader, twelve pixel shaders.
extern const D3DShaderCode kScreenQuadVs;
extern const D3DShaderCode kTextureCopyPs;
extern const D3DShaderCode kInvertedLevelMixPs;
extern const D3DShaderCode kCompositePs;
extern const D3DShaderCode kBlurHorizontalPs;
extern const D3DShaderCode kBlurVerticalPs;
extern const D3DShaderCode kDownsamplePs;
extern const D3DShaderCode kDownsampleWidePs;
extern const D3DShaderCode kBrightPassPs;
extern const D3DShaderCode kEdgeDetectPs;
extern const D3DShaderCode kTwoTextureMixPs;
extern const D3DShaderCode kSixTextureSumPs;
extern const D3DShaderCode kFiveTextureSumPs;

// Geometry programs.
extern const D3DShaderCode kCurvedLineVs;
extern const D3DShaderCode kLineVs;
extern const D3DShaderCode kLineCorePs;
extern const D3DShaderCode kLineHaloPs;
extern const D3DShaderCode kParticlePs;
extern const D3DShaderCode kCurvedFillPs;
extern const D3DShaderCode kGridVs;
extern const D3DShaderCode kGridPs;
extern const D3DShaderCode kSolidColourVs;
extern const D3DShaderCode kSolidColourPs;
extern const D3DShaderCode kPointSpriteVs;
extern const D3DShaderCode kPointSpritePs;
extern const D3DShaderCode kGridDisplaceVs;
extern const D3DShaderCode kGridDisplacePs;
extern const D3DShaderCode kWallVs;
extern const D3DShaderCode kWallPs;
extern const D3DShaderCode kSpriteVs;
extern const D3DShaderCode kCurvedSpriteVs;
extern const D3DShaderCode kSpritePs;
extern const D3DShaderCode kSpriteSquaredPs;

}  // namespace title::shader_sources
