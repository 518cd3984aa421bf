// The renderer's look values and tunable defaults, each with its role.
#pragma once

#include <cstdint>

namespace title {

// ---- Levels and lines (glow geometry, views, camera) ---------------------------------------
// The high and low level of geometry, colour and matrices: the one and zero roles.
inline constexpr float kLevelHigh = 1.0f;
inline constexpr float kLevelLow = 0.0f;
// The w of the negative long edge of line quads (the line programs' falloff is 0 at |w| = 1).
inline constexpr float kEdgeLow = -1.0f;
// Added to squared lengths before the square root so a zero-length line stays finite.
inline constexpr double kLengthEpsilon = 1.0e-12;
// Colour scales of the glow lines, the text lines and the glow sprites.
inline constexpr float kGlowColourScale = 1.0f;
inline constexpr float kColourScale = 1.0f;
inline constexpr float kSpriteColourScale = 1.0f;

// ---- Vertex ring and quad batches ----------------------------------------------------------
inline constexpr uint32_t kVertexRingSize = 256;           // buffers created at start
inline constexpr uint32_t kVertexRingBufferBytes = 131072; // bytes per ring buffer
inline constexpr uint32_t kQuadBatchMaxChunks = 256;       // chunks one batch may hold
inline constexpr uint32_t kLineChunkLimit = 4096;          // LineVertex per chunk (32 bytes)
inline constexpr uint32_t kSpriteChunkLimit = 4681;        // SpriteVertex per chunk (28 bytes)

// ---- Glow widths, Gaussian, glow spot, tints -----------------------------------------------
// Defaults of the tunables `glow_half_width` (half the core width and the cap unit of glow
// lines, world units) and `pickup_glow_half_width` (the same for pickups).
inline constexpr float kGlowHalfWidthDefault = 3.0f;
inline constexpr float kPickupGlowHalfWidthDefault = 2.0f;
// gaussian_weight = exp(-r^2 / (kGaussVarianceFactor s^2)) / sqrt(kGaussNormFactor s^2): the
// normal density's 2 and 2 pi.
inline constexpr double kGaussVarianceFactor = 2.0;
inline constexpr double kGaussNormFactor = 6.283185307179586;
// Glow spot sample grid x = i step - kLevelHigh (31 samples over -1..1), the factor to Gaussian
// coordinates and the Gaussian's sigma: the centre byte is 255 / sqrt(2 pi sigma^2), about 254,
// and scale / sigma near 4 leaves the edge bytes at 0 (no visible square).
inline constexpr float kGlowSpotStep = 2.0f / 30.0f;
inline constexpr float kGlowSpotScale = 1.5f;
inline constexpr double kGlowSpotSigma = 0.4;
// A Gaussian value (and a colour channel) to a byte.
inline constexpr float kByteScale = 255.0f;
// Red tint of `intensity_colour`; also the centring factor of text and views. Must stay 0.5.
inline constexpr float kTextHalf = 0.5f;
// Green tint of `intensity_colour`; also the free-look fine-move factor (below 1).
inline constexpr float kFreeLookBoost = 0.25f;

// ---- Layout space of the curved HUD and front-end layers ----------------------------------
// The curved programs (0, 1, 17, 24) bend the flat layout around its centre with this radius;
// their GLSL holds the same numbers (title/render/shaders/geometry_programs.cpp), and the layout
// camera must look at the same 640 x 360 space.
inline constexpr float kLayoutCentreX = 320.0f;
inline constexpr float kLayoutCentreY = 180.0f;
inline constexpr float kLayoutWarpRadius = 750.0f;

}  // namespace title
