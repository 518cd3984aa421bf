// `SixPanOp`: a mono source over six columns. Columns 0, 1, 2, 4 and 5 are the speakers L, R,
// C, Ls and Rs of the ring; column 3 (LFE) takes a level input of its own, unscaled.
#include "audio/channels/surround_row.h"

namespace title::channels {

namespace {
constexpr MultiChannelShape kSixPan{"six pan", 72, 1, 6, 13, 0};
// Speaker slot of each column; column 3 has none.
constexpr uint32_t kSixColumnSlot[6] = {1, 3, 2, 0, 0, 4};
constexpr uint32_t kLevelColumn = 3;
}  // namespace

SixPanOp::SixPanOp(Graph* graph, uint32_t opcode) : MultiChannelOp(graph, opcode, kSixPan) {}

void SixPanOp::init_own_block(float* own) const {
  auto* s = reinterpret_cast<SixPanState*>(own);
  *s = SixPanState{};
  s->row = SurroundRow{kLowerBound, kLowerBound, kLowerBound, 0.0f, 1.0f};
}

void SixPanOp::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<SixPanState*>(own);
  const SpeakerLayout layout = speaker_layout_current();
  const float master = param(instance, 4);
  const float angle = wrap_position(param(instance, 16));
  const float second = wrap_position(param(instance, 28));
  float x = param(instance, 40) / layout.pan_focus_scale;
  if (x < 0.0f) {
    x = 0.0f;
  } else if (x > 1.0f) {
    x = 1.0f;
  }
  const float level = param(instance, 52);

  SurroundRow& row = s->row;
  if (surround_row_stale(row, angle, second, x, layout)) {
    row.angle = angle;
    row.second = second;
    row.focus = x;
    row.directional = gain_sqrt(x);
    row.diffuse = gain_sqrt(1.0f - x);
    equal_power_pair(layout, angle, s->gains);
  }

  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float a = master * entry_gain(instance, i);
    for (uint32_t c = 0; c < 6; ++c) {
      const float value =
          c == kLevelColumn ? level : a * surround_share(row, s->gains, kSixColumnSlot[c], layout);
      mc_state_set_gain(state, i, 0, c, value);
    }
  }
}

}  // namespace title::channels
