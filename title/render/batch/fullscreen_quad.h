// The rectangle every post pass draws over the bound target, in pixels from (0, 0) to (width,
// height) with texture coordinates over the whole source, and the renderer's numeric helpers.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

// The inline vertex of the quad: pixels and texture coordinate.
struct FullscreenVertex {
  float x, y, u, v;
};
static_assert(sizeof(FullscreenVertex) == 16);

// Draws with whatever program, textures and constants are bound; point_sample non-zero samples
// sampler 0 with point filtering for this quad only. Taps outside the texture read zero. Leaves
// sampler 0 linear with wrap addressing, the viewport transform off, the half-pixel offset on.
void draw_fullscreen_quad(uint8_t point_sample, int32_t width, int32_t height);

// pow on doubles, rounded to single precision.
float pow_float(float x, float y);
// exp(-(x^2 + y^2) / (kGaussVarianceFactor sigma^2)) / sqrt(kGaussNormFactor sigma^2).
double gaussian_weight(double x, double y, double sigma);
// out = (s kTextHalf, s kFreeLookBoost, s, kLevelLow).
void intensity_colour(Vec4& out, float s);

}  // namespace title
