// The two-column equal-power classes: the stereo pan, the two-row pan and the crossfade. Their
// gains are recomputed only when their pan input changes.
#include "audio/channels/channel_ops.h"

#include "audio/channels/ring_pan.h"

namespace title::channels {

namespace {

constexpr MultiChannelShape kPan1x2{"pan 1x2", 36, 1, 2, 4, 0};
constexpr MultiChannelShape kDualPan2x2{"dual pan 2x2", 48, 2, 2, 6, 0x1000};
constexpr MultiChannelShape kCrossfade2x1{"crossfade 2x1", 24, 2, 1, 3, 0x1000};

// The equal-power pair of a pan p: column 0 gets sqrt((1 - p) / 2), column 1 sqrt((1 + p) / 2).
// Nothing is clamped: past +-1 one side is 0 and the other above 1.
void PanPair(float p, float* g0, float* g1) {
  *g0 = gain_sqrt(0.5f * (1.0f - p));
  *g1 = gain_sqrt(0.5f * (1.0f + p));
}

}  // namespace

Pan1x2Op::Pan1x2Op(Graph* graph, uint32_t opcode) : MultiChannelOp(graph, opcode, kPan1x2) {}

// The two gains start at kPanInitGain and stay there until a tick reads a pan that differs from
// the cached kLowerBound.
void Pan1x2Op::init_own_block(float* own) const {
  *reinterpret_cast<Pan1x2State*>(own) = {kLowerBound, 0.0f, kPanInitGain, kPanInitGain};
}

void Pan1x2Op::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<Pan1x2State*>(own);
  const float m = param(instance, 4);
  const float p = param(instance, 16);
  // The pair depends on the pan alone, so changes of m or of an entry's gain cost no square root.
  // A pan of 0 gives sqrt(0.5), about 0.707, on both columns; a pan of 1 gives 0 and 1. A NaN pan
  // never equals its cache and is recomputed on every tick.
  if (input_differs(s->last_pan, p)) {
    s->last_pan = p;
    PanPair(p, &s->gain0, &s->gain1);
  }
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float v = entry_gain(instance, i) * m;
    mc_state_set_gain(state, i, 0, 0, v * s->gain0);
    mc_state_set_gain(state, i, 0, 1, v * s->gain1);
  }
}

DualPan2x2Op::DualPan2x2Op(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kDualPan2x2) {}

void DualPan2x2Op::init_own_block(float* own) const {
  // The identity until a pan differs from its cached word.
  *reinterpret_cast<DualPan2x2State*>(own) = {kRingFoldLow, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f};
}

void DualPan2x2Op::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<DualPan2x2State*>(own);
  const float m = param(instance, 4);
  const float p0 = param(instance, 16);
  const float p1 = param(instance, 28);
  // Each row has its own cached pan and pair, so moving one pan leaves the other row's gains as
  // they were.
  if (input_differs(s->last_pan0, p0)) {
    s->last_pan0 = p0;
    PanPair(p0, &s->a0, &s->a1);
  }
  if (input_differs(s->last_pan1, p1)) {
    s->last_pan1 = p1;
    PanPair(p1, &s->b0, &s->b1);
  }
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float g = entry_gain(instance, i);
    mc_state_set_gain(state, i, 0, 0, m * (g * s->a0));
    mc_state_set_gain(state, i, 0, 1, m * (g * s->a1));
    // The grouping here differs from the other three elements. Float products are not associative,
    // so regrouping can change the last bit of the gain.
    mc_state_set_gain(state, i, 1, 0, (m * g) * s->b0);
    mc_state_set_gain(state, i, 1, 1, m * (g * s->b1));
  }
}

Crossfade2x1Op::Crossfade2x1Op(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kCrossfade2x1) {}

void Crossfade2x1Op::init_own_block(float* own) const {
  *reinterpret_cast<Crossfade2x1State*>(own) = {0.0f, kXfadeInitGain, kXfadeInitGain};
}

void Crossfade2x1Op::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<Crossfade2x1State*>(own);
  float p = param(instance, 4);
  // Clamping comes before the cache test, so positions of 1.5 and then 2 both count as 1 and the
  // second costs nothing. NaN fails both comparisons and passes through unclamped.
  if (p < kLowerBound) {
    p = kLowerBound;
  } else if (p > 1.0f) {
    p = 1.0f;
  }
  if (input_differs(s->last_position, p)) {
    s->last_position = p;
    // The squares of the two gains add up to 1 across the range: p = 0.5 gives x = 0.25, hence
    // sqrt(0.25) = 0.5 and sqrt(0.75), about 0.866.
    const float x = p * 0.5f;
    s->gain0 = gain_sqrt(0.5f - x);
    s->gain1 = gain_sqrt(0.5f + x);
  }
  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const float g = entry_gain(instance, i);
    // Both rows feed the single column 0, one gain each; this class reads no master gain, as its
    // parameter at 4 is the position.
    mc_state_set_gain(state, i, 0, 0, s->gain0 * g);
    mc_state_set_gain(state, i, 1, 0, g * s->gain1);
  }
}

}  // namespace title::channels
