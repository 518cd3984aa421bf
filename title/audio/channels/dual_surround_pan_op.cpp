// `DualSurroundPanOp`: two rows on the speaker ring, each with an angle, a second angle (whose
// cosine scales the focus) and a focus, attenuated toward the rear gain behind the listener.
#include <cmath>

#include "audio/channels/surround_row.h"

namespace title::channels {

namespace {
// The 26 own words are `DualSurroundPanState`: two rows of 5 floats plus two gain sets of 8. The
// last input triple starts at 76 and takes 12 bytes, which puts K at 88, N at 92 and the header's
// end at 96.
constexpr MultiChannelShape kDualSurround{"dual surround pan", 96, 2, 5, 26, 0x1000};
}  // namespace

DualSurroundPanOp::DualSurroundPanOp(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kDualSurround) {}

void DualSurroundPanOp::init_own_block(float* own) const {
  auto* s = reinterpret_cast<DualSurroundPanState*>(own);
  *s = DualSurroundPanState{};
  s->rows[0] = surround_row_initial(kStartAngle);
  s->rows[1] = surround_row_initial(kPeriod);
}

void DualSurroundPanOp::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<DualSurroundPanState*>(own);
  const SpeakerLayout layout = speaker_layout_current();
  const float master = param(instance, 4);
  const float angle[2] = {wrap_position(param(instance, 16)), wrap_position(param(instance, 28))};
  const float second[2] = {wrap_position(param(instance, 40)),
                           wrap_position(param(instance, 52))};
  const float focus[2] = {param(instance, 64), param(instance, 76)};

  const float q = 1.0f / layout.pan_focus_scale;
  float x[2], y[2];
  for (int r = 0; r < 2; ++r) {
    // The focus is clamped before the cosine is applied, so an oversized focus cannot make up for
    // a turned second angle: focus 2 at scale 1 with cosine 0.5 gives 0.5, not 1.
    float c = focus[r] * q;
    if (c < 0.0f) {
      c = 0.0f;
    } else if (c > 1.0f) {
      c = 1.0f;
    }
    const float cosine =
        static_cast<float>(std::cos(static_cast<double>(kAngleFactor * second[r])));
    x[r] = c * cosine;  // a negative cosine leaves no directional share
  }
  for (int r = 0; r < 2; ++r) surround_row_weights(&s->rows[r], x[r]);
  // Falls linearly from 1 at angle 0 to `rear_gain` at angle 1 or -1; with a `rear_gain` of 0.5,
  // an angle of -0.5 gives 0.75.
  for (int r = 0; r < 2; ++r) y[r] = 1.0f - std::fabs(angle[r]) * (1.0f - layout.rear_gain);
  for (int r = 0; r < 2; ++r) {
    SurroundRow& row = s->rows[r];
    // The pair takes square roots, so a row keeps it until it counts as stale. The cache holds the
    // unfolded angle, because the next tick compares its own angle before folding.
    if (!surround_row_stale(row, angle[r], second[r], x[r], layout)) continue;
    row.angle = angle[r];
    row.second = second[r];
    row.focus = x[r];
    equal_power_pair(layout, surround_fold(angle[r], layout), s->gains[r]);
  }

  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float g = entry_gain(instance, i);
    for (uint32_t r = 0; r < 2; ++r) {
      const float row_gain = master * (y[r] * g);
      const SurroundRow& row = s->rows[r];
      for (uint32_t c = 0; c < 5; ++c) {
        // Both gain arrays are indexed by speaker slot, not by output column, so the column is
        // translated once for the two reads.
        const uint32_t slot = kColumnSlot[c];
        const float v = s->gains[r][slot] * row.directional +
                        layout.diffuse_gains[slot] * row.diffuse;
        mc_state_set_gain(state, i, r, c, row_gain * v);
      }
    }
  }
}

}  // namespace title::channels
