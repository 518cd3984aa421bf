#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/frame_clock.h"
#include "world/effects.h"
#include "world/world_tunables.h"

namespace title {

namespace {

// The lights' angular spacing: the data's spacing times a unit; lights 2..5 at multiples of it.
constexpr float effect_light_spacing = 1.0f;
constexpr float effect_spacing_unit = 1.0471976f;  // a sixth of a turn
constexpr float effect_light_k[6] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
// Closer than this to a light, the point takes that light's colour alone.
constexpr float effect_light_snap = 1e-12f;

// The six lights' places for one base angle, radius and offset.
struct LightPlaces {
  uint32_t base_bits, radius_bits, offset_bits;
  bool filled;
  float x[6], y[6];
};

// A frame asks for the same base angle at every point of the arena's light grid and of the
// background crosses (their phi is 0), so the last places are kept while the three inputs are
// the same to the bit (a NaN included) and the six double sines and cosines are not redone.
// One cache for the program: every caller (draws, object updates, effect emission) runs on the
// title thread, never on a particle worker.
const LightPlaces& light_places(float base, float radius, float offset) {
  static LightPlaces last{};
  const uint32_t base_bits = std::bit_cast<uint32_t>(base);
  const uint32_t radius_bits = std::bit_cast<uint32_t>(radius);
  const uint32_t offset_bits = std::bit_cast<uint32_t>(offset);
  if (last.filled && last.base_bits == base_bits && last.radius_bits == radius_bits &&
      last.offset_bits == offset_bits) {
    return last;
  }
  const float s = effect_light_spacing * effect_spacing_unit;
  for (int32_t i = 0; i < 6; ++i) {
    const double a = static_cast<double>(base + s * effect_light_k[i]);
    last.x[i] = radius * static_cast<float>(std::cos(a));
    last.y[i] = radius * static_cast<float>(std::sin(a)) + offset;
  }
  last.base_bits = base_bits;
  last.radius_bits = radius_bits;
  last.offset_bits = offset_bits;
  last.filled = true;
  return last;
}

}  // namespace

float effect_colour_phase = 0.0f;
const float effect_palette_red[6] = {1.0f, 1.0f, 0.2f, 0.1f, 0.3f, 1.0f};
const float effect_palette_green[6] = {0.2f, 0.8f, 1.0f, 0.9f, 0.3f, 0.2f};
const float effect_palette_blue[6] = {0.2f, 0.1f, 0.2f, 1.0f, 1.0f, 0.9f};

void effect_colour_cycle(Vec4& out, const Vec4& p, float phi) {
  const LightPlaces& lights =
      light_places(phi + effect_colour_phase, effect_light_radius.value, effect_light_offset.value);
  float w[6];
  float total = 0.0f;
  for (int32_t i = 0; i < 6; ++i) {
    const float dx = p.x - lights.x[i];
    const float dy = p.y - lights.y[i];
    const float dw = p.w - 1.0f;
    const float d2 = dx * dx + dy * dy + p.z * p.z + dw * dw;
    if (!(d2 > effect_light_snap)) {
      out = {effect_palette_red[i], effect_palette_green[i], effect_palette_blue[i], 1.0f};
      return;
    }
    w[i] = 1.0f / d2;
    total += w[i];
  }
  out = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 6; ++i) {
    const float share = w[i] / total;
    out.x += share * effect_palette_red[i];
    out.y += share * effect_palette_green[i];
    out.z += share * effect_palette_blue[i];
    out.w += share;
  }
}

void effect_colour_phase_advance() { effect_colour_phase += effect_colour_rate.value * frame_time; }

}  // namespace title
