// The geometry programs read back on small targets: line falloff, halos, particles, the curved
// warp, grid, wall, displaced grid, sprites and points, against a C++ reference of each formula.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/device/render_constants.h"
#include "tests/shaders/shader_test_support.h"

namespace prismora::test::shaders {
namespace {

using namespace title;

// Handed to the draw as raw bytes with sizeof as the stride, so the order of the fields is the
// vertex layout the line, halo, particle and curved programs read. The parameter t runs across a
// line: 0 is its middle and 1 or -1 its edge.
struct LineVertex {
  float x, y, z, t, r, g, b, a;
};
// Shared by the grid, displaced grid and wall programs, which use the slots differently. The grid
// takes intensity from c2 and edge from c3, the wall takes texture coordinates from c0 and c1 and
// edge from c3, and the displaced grid takes its offset from x and y and its screen position from
// c0 and c1. The tests put 9 in slots that must not matter, so a program that read one would give
// a wrong image.
struct GridVertex {
  float x, y, z, c0, c1, c2, c3;
};
struct PointVertex {
  float x, y, z, r, g, b;
};
struct SpriteVertex {
  float x, y, u, v, r, g, b;
};

// Positions are pixels of the target (viewport transform off); depth fixed inside the volume.
constexpr float kPixelTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1};

class GeometryPrograms : public ShaderFixture {};

// The expected values follow (1 - |t|)^4: t = 0.5 gives 0.5^4 = 1/16, and t = 1.5 gives (-0.5)^4 =
// 1/16 again because nothing clamps it. The halo multiplies this by alpha^6 and writes alpha 1, so
// alpha 0.5 gives 1/64 at t = 0. The particle scales colour by 4 at alpha 1 and by 8 at alpha 0,
// and its alpha by 4.
TEST_F(GeometryPrograms, LineProgramsTurnTheEdgeParameterIntoTheirFalloff) {
  struct Case {
    const char* what;
    uint32_t program;
    Rgba colour;
    float t;
    Rgba want;
  } cases[] = {
      {"core t = 0: full colour", line_core_program, {0.5f, 1, 2, 0.75f}, 0.0f,
       {0.5f, 1, 2, 0.75f}},
      {"core t = 0.5: 1/16", line_core_program, {0.5f, 1, 2, 0.75f}, 0.5f,
       {0.5f / 16, 1.0f / 16, 2.0f / 16, 0.75f / 16}},
      {"core t = -0.5: 1/16", line_core_program, {0.5f, 1, 2, 0.75f}, -0.5f,
       {0.5f / 16, 1.0f / 16, 2.0f / 16, 0.75f / 16}},
      {"core t = 1: zero", line_core_program, {0.5f, 1, 2, 0.75f}, 1.0f, {0, 0, 0, 0}},
      {"core t = 1.5: not clamped, rises again", line_core_program, {0.5f, 1, 2, 0.75f}, 1.5f,
       {0.5f / 16, 1.0f / 16, 2.0f / 16, 0.75f / 16}},
      {"halo alpha 0: black, alpha 1", line_halo_program, {0.5f, 1, 2, 0}, 0.0f, {0, 0, 0, 1}},
      {"halo alpha 1: the core falloff", line_halo_program, {0.5f, 1, 2, 1}, 0.5f,
       {0.5f / 16, 1.0f / 16, 2.0f / 16, 1}},
      {"halo alpha 0.5: a^6", line_halo_program, {0.5f, 1, 2, 0.5f}, 0.0f,
       {0.5f / 64, 1.0f / 64, 2.0f / 64, 1}},
      {"particle alpha 1: 4x", particle_program, {0.5f, 1, 2, 1}, 0.0f, {2, 4, 8, 4}},
      {"particle alpha 0: 8x, alpha 0", particle_program, {0.5f, 1, 2, 0}, 0.0f, {4, 8, 16, 0}},
      {"particle alpha 1, t = 0.5", particle_program, {0.5f, 1, 2, 1}, 0.5f,
       {2.0f / 16, 4.0f / 16, 8.0f / 16, 4.0f / 16}},
  };
  UseTarget(8, 8);
  SetTransform(kPixelTransform);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Neighbouring cases can expect the same image, as t = 0.5 and t = -0.5 do, so without the
    // clear a draw that wrote nothing could pass on the pixels of the case before.
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    Bind(c.program);
    const Rgba k = c.colour;
    // All four corners carry the same t and colour, so interpolation leaves them constant and
    // every pixel of the target must hold the one expected value.
    const LineVertex quad[4] = {{0, 0, 0, c.t, k.r, k.g, k.b, k.a},
                                {8, 0, 0, c.t, k.r, k.g, k.b, k.a},
                                {8, 8, 0, c.t, k.r, k.g, k.b, k.a},
                                {0, 8, 0, c.t, k.r, k.g, k.b, k.a}};
    Inline(D3DPT_QUADLIST, quad, 4, sizeof(LineVertex));
    ExpectImage(Read(), UniformImage(8, 8, c.want), true, c.what);
  }
}

// Where the warp puts (x, y, z), computed in double.
struct Warped {
  double x, y, z;
};
// Treats the distance from the layout's centre, divided by the warp radius, as an angle on each
// axis. X and Y become the sine of their angle times the radius, while only the X angle bends the
// depth. With centre (320, 180) and radius 750, the centre itself has angle 0 and lands at z + 320
// - 750 = z - 430.
Warped WarpRef(double x, double y, double z) {
  const double two_pi = 2 * std::numbers::pi;
  // Brings an angle into -pi up to, but not including, pi by keeping the fraction of a turn. For a
  // = pi + 0.5, v is about 1.08, its fraction about 0.08, and the result 0.5 - pi, about -2.64.
  // Sine and cosine have the same period, so the wrap changes only the angle, not the exact
  // result.
  auto wrap = [&](double a) {
    const double v = a / two_pi + 0.5;
    return (v - std::floor(v)) * two_pi - std::numbers::pi;
  };
  const double r = kLayoutWarpRadius;
  const double ax = wrap((x - kLayoutCentreX) / r);
  const double ay = wrap((y - kLayoutCentreY) / r);
  return {r * std::sin(ax) + kLayoutCentreX, r * std::sin(ay) + kLayoutCentreY,
          z + kLayoutCentreX - r * std::cos(ax)};
}

// Checks where a vertex program puts a point without reading the position itself: the transform is
// built so that the expected position falls on one known pixel, and the test looks at which pixel
// lights up.
class CurvedPrograms : public ShaderFixture {
 protected:
  // Draws one point with the bound program under a transform that puts (ex, ey) of the warped
  // coordinates chosen by `axes` at the centre of pixel (8, 8), 2 pixels per unit, and returns
  // the lit pixels.
  std::vector<std::pair<uint32_t, uint32_t>> LitPixelsFor(const void* vertex, uint32_t stride,
                                                          int axis_x, int axis_y, double ex,
                                                          double ey, Rgba* value) {
    // At 2 pixels per unit a pixel spans half a unit. The expected position sits at its centre, so
    // an error above a quarter of a unit on a tested axis lights another pixel.
    constexpr float kScale = 2.0f;
    float m[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1};
    // Each row of the matrix yields one output coordinate, so the column that gets the scale picks
    // which warped coordinate shows on screen: 0 for X, 1 for Y, 2 for Z. Depth and w stay
    // constant whatever the point is.
    m[axis_x] = kScale;
    // Moves the expected coordinate to 8.5, the centre of pixel 8. For ex = 1070 the offset is 8.5
    // - 2140 = -2131.5, and 2 * 1070 - 2131.5 = 8.5. This lets a tiny target test positions far
    // outside it.
    m[3] = static_cast<float>(8.5 - kScale * ex);
    m[4 + axis_y] = kScale;
    m[7] = static_cast<float>(8.5 - kScale * ey);
    SetTransform(m);
    D3DDevice_Clear(d_, 0, nullptr, D3DCLEAR_TARGET, 0, 0, 0);
    Inline(D3DPT_POINTLIST, vertex, 1, stride);
    const Image img = Read();
    std::vector<std::pair<uint32_t, uint32_t>> lit;
    for (uint32_t y = 0; y < img.h; ++y) {
      for (uint32_t x = 0; x < img.w; ++x) {
        const Rgba& p = img.at(x, y);
        // A pixel counts as lit when any channel is nonzero, alpha included. The value kept is
        // that of the last lit pixel in row order, and it is left untouched when none is lit, so
        // callers must check the count before they use it.
        if (p.r != 0 || p.g != 0 || p.b != 0 || p.a != 0) {
          lit.emplace_back(x, y);
          *value = p;
        }
      }
    }
    return lit;
  }
};

TEST_F(CurvedPrograms, WarpBendsTheLayoutAroundItsCentre) {
  // At a quarter turn the sine is 1 and the cosine 0, so X is the centre plus the full radius, 320
  // + 750 = 1070, and the depth is just z + 320.
  const double half_pi_x = kLayoutCentreX + kLayoutWarpRadius * std::numbers::pi / 2;
  // Half a radian past pi, so the angle leaves the range that wrap returns and the wrapping branch
  // of the formula is exercised.
  const double wrapped_x = kLayoutCentreX + kLayoutWarpRadius * (std::numbers::pi + 0.5);
  struct Case {
    const char* what;
    double x, y, z;
    // The first two cases give their result as plain numbers, independent of WarpRef, so a mistake
    // shared by the program and the reference would still show there. The others rely on the
    // reference.
    Warped want;
  } cases[] = {
      {"centre moves by -430 in z", 320, 180, 7, {320, 180, 7 - 430}},
      {"a quarter turn: X = 1070, Z = z + 320", half_pi_x, 180, 7, {1070, 180, 7 + 320}},
      {"an ordinary point", 500, 100, 3, WarpRef(500, 100, 3)},
      {"an angle past pi wraps", wrapped_x, 180, -5, WarpRef(wrapped_x, 180, -5)},
  };
  UseTarget(16, 16);
  const uint32_t programs[] = {curved_line_core_program, curved_line_halo_program,
                               curved_fill_program};
  for (uint32_t program : programs) {
    Bind(program);
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "program " << program << ": " << c.what);
      // With t = 0 and every colour component 1, both the falloff and the halo's alpha factor are
      // 1, so the two line programs must return plain white.
      const LineVertex v{static_cast<float>(c.x), static_cast<float>(c.y),
                         static_cast<float>(c.z), 0, 1, 1, 1, 1};
      Rgba value;
      // X and Y, then Z and Y.
      auto lit = LitPixelsFor(&v, sizeof(v), 0, 1, c.want.x, c.want.y, &value);
      // Stops the test when no pixel is lit, for lit[0] on the next line would then read past the
      // end of an empty vector.
      ASSERT_EQ(lit.size(), 1u);
      EXPECT_EQ(lit[0], (std::pair<uint32_t, uint32_t>{8, 8}));
      lit = LitPixelsFor(&v, sizeof(v), 2, 1, c.want.z, c.want.y, &value);
      ASSERT_EQ(lit.size(), 1u);
      EXPECT_EQ(lit[0], (std::pair<uint32_t, uint32_t>{8, 8}));
      // The fill program does not pass white through: it is expected to return an eighth of the
      // colour and half of the alpha. Only red and alpha are compared, which is enough because the
      // three input colour channels are equal.
      const Rgba want = program == curved_fill_program ? Rgba{0.125f, 0.125f, 0.125f, 0.5f}
                                                       : Rgba{1, 1, 1, 1};
      EXPECT_TRUE(Near(value.r, want.r) && Near(value.a, want.a))
          << value.r << " " << value.a;
    }
  }
}

// The sprite vertex has no depth of its own, so the reference is taken at z = 0, and the second
// draw, which shows Z, confirms that the program fills in that depth before it warps.
TEST_F(CurvedPrograms, CurvedSpriteWarpsAtDepthZeroAndSquaresItsTexel) {
  UseTarget(16, 16);
  BindImage(0, UniformImage(1, 1, {0.5f, 0.25f, 2.0f, 0.75f}));
  Bind(curved_sprite_squared_program);
  const SpriteVertex v{420, 130, 0.5f, 0.5f, 2.0f, 4.0f, 0.5f};
  const Warped want = WarpRef(420, 130, 0);
  Rgba value;
  auto lit = LitPixelsFor(&v, sizeof(v), 0, 1, want.x, want.y, &value);
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(lit[0], (std::pair<uint32_t, uint32_t>{8, 8}));
  lit = LitPixelsFor(&v, sizeof(v), 2, 1, want.z, want.y, &value);
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(lit[0], (std::pair<uint32_t, uint32_t>{8, 8}));
  // The texel is squared first and tinted afterwards: red is 0.5 * 0.5 * 2 = 0.5. The vertex
  // carries no tint for alpha, so alpha is only squared, 0.75 * 0.75 = 0.5625.
  EXPECT_TRUE(Near(value.r, 0.25f * 2.0f));
  EXPECT_TRUE(Near(value.g, 0.0625f * 4.0f));
  EXPECT_TRUE(Near(value.b, 4.0f * 0.5f));
  EXPECT_TRUE(Near(value.a, 0.5625f));
}

// The reference scales the texel by the intensity, squares it, caps it at 16 and only then
// multiplies by the cube of the edge weight. A texel of 5 at intensity 1 gives 25, capped to 16;
// edge 0.5 then leaves an eighth of the capped value.
TEST_F(GeometryPrograms, GridSquaresTheLightMapClampsTo16AndWeighsTheEdge) {
  // The light map's window (the arena, x -500..500 and y 330..-330) onto an 8 x 8 target: the
  // light map's texel (i, j) lands on pixel (i, j) when the mapping is right.
  constexpr float kWorldToPixels[16] = {8.0f / 1000, 0, 0, 4, 0, -8.0f / 660, 0, 4,
                                        0,          0, 0, 0.5f, 0, 0, 0, 1};
  const Image pattern = PatternImage(8, 8, 61);
  struct Case {
    const char* what;
    const Image* light;
    float intensity, edge;
  } five{"a texel of 5 at intensity 1", nullptr, 1.0f, 0.0f};
  const Image fives = UniformImage(8, 8, {5, 5, 5, 5});
  // Must be set before the array below is built, since the array takes a copy of this case
  // together with its pointer.
  five.light = &fives;
  const Case cases[] = {
      five,
      {"pattern, intensity 1.25", &pattern, 1.25f, 0.0f},
      {"pattern, edge 0.5", &pattern, 1.25f, 0.5f},
      {"pattern, edge -0.75", &pattern, 1.0f, -0.75f},
      {"intensity 0: black", &pattern, 0.0f, 0.0f},
      {"edge 1.5: black", &pattern, 1.0f, 1.5f},
  };
  UseTarget(8, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BindImage(0, *c.light);
    SetTransform(kWorldToPixels);
    Bind(grid_program);
    const float i = c.intensity, e = c.edge;
    // The texture slots hold 9 on purpose: the light map coordinate has to come from the world
    // position, and the arena's corners map exactly onto the corners of the target.
    const GridVertex quad[4] = {{-500, 330, 0, 9, 9, i, e},
                                {500, 330, 0, 9, 9, i, e},
                                {500, -330, 0, 9, 9, i, e},
                                {-500, -330, 0, 9, 9, i, e}};
    Inline(D3DPT_QUADLIST, quad, 4, sizeof(GridVertex));
    // The clamp matters beyond an edge of 1: for 1.5 the weight would be -0.5 and its cube
    // negative, where black is expected.
    const float w = std::clamp(1.0f - std::fabs(e), 0.0f, 1.0f);
    Image want(8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        const Rgba t = c.light->at(x, y);
        auto f = [&](float v) { return std::min(v * i * v * i, 16.0f) * w * w * w; };
        want.at(x, y) = {f(t.r), f(t.g), f(t.b), f(t.a)};
      }
    }
    ExpectImage(Read(), want, true, c.what);
  }
}

// The quad is placed by c0 and c1, while x and y are the same at all corners and only shift the
// lookup. An offset of 500 units moves it by one texel of eight, that is 0.125 in texture
// coordinates, with opposite signs on the two axes.
TEST_F(GeometryPrograms, GridDisplaceSamplesItsScreenPlaceMovedByTheOffset) {
  struct Case {
    const char* what;
    float px, py;
    int dx, dy;  // texel shift the offset makes
  } cases[] = {{"zero offset reproduces the texture", 0, 0, 0, 0},
               {"offset x -500: one texel right", -500, 0, 1, 0},
               {"offset y 500: one texel down", 0, 500, 0, 1}};
  const Image src = PatternImage(8, 8, 71);
  UseTarget(8, 8);
  // The other tests give positions in pixels; here the corners are 0 to 1 screen coordinates and
  // no transform is set, so the viewport has to scale the program's output to the target.
  D3DDevice_SetRenderState_ViewportEnable(d_, 1);
  BindImage(0, src);
  Bind(grid_displace_program);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GridVertex quad[4] = {{c.px, c.py, 9, 0, 0, 9, 9},
                                {c.px, c.py, 9, 1, 0, 9, 9},
                                {c.px, c.py, 9, 1, 1, 9, 9},
                                {c.px, c.py, 9, 0, 1, 9, 9}};
    Inline(D3DPT_QUADLIST, quad, 4, sizeof(GridVertex));
    Image want(8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        // A shifted lookup leaves the texture at the last column or row, and there the edge texel
        // repeats: at x = 7 with a shift of 1, texel 7 is read again.
        want.at(x, y) = src.clamped(static_cast<int>(x) + c.dx, static_cast<int>(y) + c.dy);
      }
    }
    ExpectImage(Read(), want, true, c.what);
  }
}

TEST_F(GeometryPrograms, WallSumsThirteenTapsAboveItsThreshold) {
  constexpr uint32_t kWall = 32;  // tap offsets of 1.6, 4.8 and 8 texels: each tap distinct
  const Image pattern = PatternImage(kWall, kWall, 81, 1.0f);
  // Thirteen of these add up to 0.04875, just under the threshold of 0.05, so the result is black
  // although every sample is above zero.
  const Image faint = UniformImage(kWall, kWall, {0.00375f, 0.00375f, 0.00375f, 0.00375f});
  struct Case {
    const char* what;
    const Image* src;
    float edge;
  } cases[] = {{"pattern, edge 0", &pattern, 0.0f},
               {"pattern, edge 0.25", &pattern, 0.25f},
               {"pattern, edge -0.6: black", &pattern, -0.6f},
               {"samples below the threshold: black", &faint, 0.0f}};
  static const float kTaps[13][2] = {{0, 0},     {0.05f, 0},  {-0.05f, 0}, {0, 0.05f},
                                     {0, -0.05f}, {0.15f, 0},  {-0.15f, 0}, {0, 0.15f},
                                     {0, -0.15f}, {0.25f, 0},  {-0.25f, 0}, {0, 0.25f},
                                     {0, -0.25f}};
  UseTarget(kWall, kWall);
  SetTransform(kPixelTransform);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BindImage(0, *c.src);
    Bind(wall_program);
    const float e = c.edge;
    const float n = static_cast<float>(kWall);
    const GridVertex quad[4] = {{0, 0, 0, 0, 0, 9, e},
                                {n, 0, 0, 1, 0, 9, e},
                                {n, n, 0, 1, 1, 9, e},
                                {0, n, 0, 0, 1, 9, e}};
    Inline(D3DPT_QUADLIST, quad, 4, sizeof(GridVertex));
    // Edge 0 gives 0.5, edge 0.25 gives 0.25, and -0.6 would give a negative weight, which the
    // clamp turns into 0.
    const float weight = 0.5f * std::clamp(1.0f - 2.0f * std::fabs(e), 0.0f, 1.0f);
    Image want(kWall, kWall);
    for (uint32_t y = 0; y < kWall; ++y) {
      for (uint32_t x = 0; x < kWall; ++x) {
        Rgba sum;
        for (const auto& tap : kTaps) {
          // Starts from the pixel's centre, adds the tap and takes the texel it falls in, as point
          // sampling does. An offset of 1.6 texels from a centre at 0.5 gives 2.1, so that tap
          // reads two texels away; 4.8 reads five away and 8 reads eight.
          const int tx = static_cast<int>(std::floor(((x + 0.5) / kWall + tap[0]) * kWall));
          const int ty = static_cast<int>(std::floor(((y + 0.5) / kWall + tap[1]) * kWall));
          const Rgba& t = c.src->clamped(tx, ty);
          sum = {sum.r + t.r, sum.g + t.g, sum.b + t.b, sum.a + t.a};
        }
        auto f = [&](float s) { return std::max(s - 0.05f, 0.0f) * weight; };
        want.at(x, y) = {f(sum.r), f(sum.g), f(sum.b), f(sum.a)};
      }
    }
    ExpectImage(Read(), want, true, c.what);
  }
}

// Squaring comes before the tint, and alpha is squared with the other channels but never tinted,
// because the vertex holds only three colour components.
TEST_F(GeometryPrograms, SpritesTintTheirTexelAndTheSquaredOnesSquareIt) {
  struct Case {
    const char* what;
    uint32_t program;
    bool squared;
  } cases[] = {{"sprite", sprite_program, false}, {"squared sprite", sprite_squared_program, true}};
  const Image src = PatternImage(8, 8, 91, 2.0f);
  const Rgba tint{0.5f, 1.0f, 2.0f, 1.0f};
  UseTarget(8, 8);
  SetTransform(kPixelTransform);
  BindImage(0, src);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bind(c.program);
    const SpriteVertex quad[4] = {{0, 0, 0, 0, tint.r, tint.g, tint.b},
                                  {8, 0, 1, 0, tint.r, tint.g, tint.b},
                                  {8, 8, 1, 1, tint.r, tint.g, tint.b},
                                  {0, 8, 0, 1, tint.r, tint.g, tint.b}};
    Inline(D3DPT_QUADLIST, quad, 4, sizeof(SpriteVertex));
    Image want(8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        Rgba t = src.at(x, y);
        if (c.squared) t = {t.r * t.r, t.g * t.g, t.b * t.b, t.a * t.a};
        want.at(x, y) = {t.r * tint.r, t.g * tint.g, t.b * tint.b, t.a};
      }
    }
    ExpectImage(Read(), want, true, c.what);
  }
}

// A point of size 8 centred on (8, 8) covers pixels 4 to 11, so each texel of the 2 x 2 texture
// fills a 4 x 4 block. A probe in each block and one outside the point check its size, orientation
// and tint.
TEST_F(GeometryPrograms, PointSpriteShowsItsTextureAcrossThePointTinted) {
  UseTarget(16, 16);
  SetTransform(kPixelTransform);
  // Each corner has its own colour, so a texture shown flipped or with its axes swapped would fail
  // at least two probes.
  Image corners(2, 2);
  corners.at(0, 0) = {1, 0, 0, 1};
  corners.at(1, 0) = {0, 1, 0, 1};
  corners.at(0, 1) = {0, 0, 1, 1};
  corners.at(1, 1) = {1, 1, 1, 1};
  BindImage(0, corners);
  Bind(point_sprite_program);
  D3DDevice_SetRenderState_PointSpriteEnable(d_, 1);
  D3DDevice_SetRenderState_PointSize(d_, 8.0f);
  const PointVertex v{8, 8, 0, 0.5f, 2.0f, 4.0f};
  Inline(D3DPT_POINTLIST, &v, 1, sizeof(v));
  // The flag is device state that outlasts the draw, so it is switched off before the results are
  // read and checked.
  D3DDevice_SetRenderState_PointSpriteEnable(d_, 0);
  const Image got = Read();
  struct Probe {
    uint32_t x, y;
    Rgba want;
  } probes[] = {{5, 5, {0.5f, 0, 0, 1}},  {10, 5, {0, 2, 0, 1}},   {5, 10, {0, 0, 4, 1}},
                {10, 10, {0.5f, 2, 4, 1}}, {1, 1, {0, 0, 0, 0}}};
  for (const auto& p : probes) {
    const Rgba& g = got.at(p.x, p.y);
    EXPECT_TRUE(Near(g.r, p.want.r) && Near(g.g, p.want.g) && Near(g.b, p.want.b) &&
                Near(g.a, p.want.a))
        << p.x << "," << p.y << ": " << g.r << " " << g.g << " " << g.b << " " << g.a;
  }
}

// The normals are all 9 and must not show. The blue value of 4 also checks that the colour is not
// clamped to 1 on its way to the target.
TEST_F(GeometryPrograms, SolidColourWritesItsConstant) {
  struct MeshVertex {
    float x, y, z, nx, ny, nz;
  };
  UseTarget(8, 8);
  SetTransform(kPixelTransform);
  SetPs(0, {0.25f, 0.5f, 4.0f, 0.75f});
  Bind(solid_colour_program);
  const MeshVertex quad[4] = {{0, 0, 0, 9, 9, 9}, {8, 0, 0, 9, 9, 9}, {8, 8, 0, 9, 9, 9},
                              {0, 8, 0, 9, 9, 9}};
  Inline(D3DPT_QUADLIST, quad, 4, sizeof(MeshVertex));
  ExpectImage(Read(), UniformImage(8, 8, {0.25f, 0.5f, 4.0f, 0.75f}), true, "solid colour");
}

}  // namespace
}  // namespace prismora::test::shaders
