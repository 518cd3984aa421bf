// `QuadSurroundPanOp`: four rows on the speaker ring, each blended by its focus between its
// equal-power pair and the diffuse gains; entries whose target is an audio port are re-bound
// every tick (a port's peer can change while the instance plays).
#include "audio/channels/surround_row.h"
#include "audio/graph/opcode_table.h"

namespace title::channels {

namespace {
// Four rows of 5 floats and four gain sets of 8 make up the 52 own words.
constexpr MultiChannelShape kQuadSurround{"quad surround pan", 168, 4, 5, 52, 0x2000};
}  // namespace

QuadSurroundPanOp::QuadSurroundPanOp(Graph* graph, uint32_t opcode)
    : MultiChannelOp(graph, opcode, kQuadSurround) {}

void QuadSurroundPanOp::init_own_block(float* own) const {
  auto* s = reinterpret_cast<QuadSurroundPanState*>(own);
  *s = QuadSurroundPanState{};
  for (int r = 0; r < 4; ++r) s->rows[r] = surround_row_initial(r % 2 == 0 ? kStartAngle : kPeriod);
}

void QuadSurroundPanOp::tick(GraphInstance* instance, MultiChannelOpState* state, float* own) {
  auto* s = reinterpret_cast<QuadSurroundPanState*>(own);
  const SpeakerLayout layout = speaker_layout_current();
  const float master = param(instance, 4);
  const float scale = 1.0f / layout.pan_focus_scale;
  float angle[4], second[4], x[4];
  for (uint32_t r = 0; r < 4; ++r) {
    // A row's three triples span 36 bytes: row 2 reads its angle at 88, its second angle at 100
    // and its focus at 112.
    angle[r] = wrap_position(param(instance, 16 + 36 * r));
    second[r] = wrap_position(param(instance, 28 + 36 * r));
    x[r] = param(instance, 40 + 36 * r) * scale;
    // The negated test also catches a NaN focus, which becomes 0 here; the next line then caps the
    // value at 1.
    if (!(x[r] >= 0.0f)) x[r] = 0.0f;
    if (!(1.0f - x[r] >= 0.0f)) x[r] = 1.0f;
    surround_row_weights(&s->rows[r], x[r]);
  }
  for (uint32_t r = 0; r < 4; ++r) {
    SurroundRow& row = s->rows[r];
    // An unchanged row skips only the speaker pair; its weights were already refreshed in the loop
    // above.
    if (!surround_row_stale(row, angle[r], second[r], x[r], layout)) continue;
    row.angle = angle[r];
    row.second = second[r];
    row.focus = x[r];
    equal_power_pair(layout, angle[r], s->gains[r]);
  }

  for (uint32_t i = 0, n = entry_count(); i < n; ++i) {
    const uint32_t t = entry_target(i);
    // Repeats for ports the binding made by `connect_into`, reading kind and offset afresh before
    // the entry's gains are written. Other targets keep the binding from the connect pass.
    if (t != kNoIndex) {
      const AudioOp* target = op_at(instance, t);
      if (target && (target->flags() & kOpFlagAudioPort)) {
        const uint32_t ref = target->state_offset();
        mc_state_set_input(state, i, target->binding_kind(), ref);
      }
    }
    const float a = master * entry_gain(instance, i);
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t c = 0; c < 5; ++c) {
        // All 20 cells of an entry are written on every tick, also for rows whose pair was kept,
        // because the master and entry gains are not part of the staleness test.
        const float share = surround_share(s->rows[r], s->gains[r], kColumnSlot[c], layout);
        mc_state_set_gain(state, i, r, c, a * share);
      }
    }
  }
}

}  // namespace title::channels
