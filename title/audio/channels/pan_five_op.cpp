// `Pan1x5Op`: a mono source on the speaker ring. The focus share d, scaled by the cosine of the
// second angle, blends the pair of the angle (a = sqrt d) with the diffuse gains (b = sqrt(1-d));
// the rear gain falls off with the angle's distance from the front.
#include <cmath>

#include "audio/channels/channel_ops.h"
#include "audio/channels/ring_pan.h"

namespace title::channels {

namespace {
constexpr MultiChannelShape kPan1x5{"pan 1x5", 60, 1, 5, 13, 0};
}  // namespace

Pan1x5Op::Pan1x5Op(Graph* graph, uint32_t opcode) : MultiChannelOp(graph, opcode, kPan1x5) {}

void Pan1x5Op::init_own_block(float* own) const {
  auto* s = reinterpret_cast<Pan1x5State*>(own);
  *s = Pan1x5State{};
  s->last_angle = kLowerBound;
  s->last_second = kLowerBound;
  s->last_focus = kLowerBound;
  s->base_share = 0.0f;
  s->pan_share = 1.0f;
}

void Pan1x5Op::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<Pan1x5State*>(own);
  const SpeakerLayout layout = speaker_layout_current();
  const float m = param(instance, 4);
  const float p = wrap_position(param(instance, 16));
  const float t = wrap_position(param(instance, 28));
  const float f = param(instance, 40);

  const float cosine = static_cast<float>(std::cos(static_cast<double>(kAngleFactor * t)));
  float d = (f / layout.pan_focus_scale) * cosine;
  if (d < 0.0f) {
    d = 0.0f;
  } else if (d > 1.0f) {
    d = 1.0f;
  }
  const float rear = std::fma(-std::fabs(p), 1.0f - layout.rear_gain, 1.0f);

  if (input_differs(s->last_angle, p) || input_differs(s->last_second, t) ||
      input_differs(s->last_focus, d) || layout.layout_changed) {
    s->last_focus = d;
    s->last_angle = p;
    s->last_second = t;
    s->pan_share = gain_sqrt(d);
    s->base_share = gain_sqrt(1.0f - d);
    float placed = p;  // the cache keeps the unfolded angle
    if (!layout.rear_enabled) {
      if (placed < kRingFoldLow) {
        placed = kLowerBound - placed;
      } else if (placed > 0.5f) {
        placed = 1.0f - placed;
      }
    }
    equal_power_pair(layout, placed, s->gains);
  }

  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float v = (entry_gain(instance, i) * rear) * m;
    for (uint32_t c = 0; c < 5; ++c) {
      const uint32_t slot = kColumnSlot[c];
      const float e =
          std::fma(layout.diffuse_gains[slot], s->base_share, s->pan_share * s->gains[slot]);
      mc_state_set_gain(state, i, 0, c, v * e);
    }
  }
}

}  // namespace title::channels
