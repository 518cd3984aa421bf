/*
 * Detects players crossing the beam between two linked gate posts and carries out the result: two
 * blasts, a combo cue and the death of both posts. The update tests each live leader's pair
 * against the live players, and the drawing pass walks the same list with the same filter, so a
 * beam is shown only for pairs that are tested. The combo count and time live in the player's slot
 * and so carry over from gate to gate.
 */
#include "objects/enemies/gate_crossing.h"

#include <cmath>

#include "audio/cues/cue_ids.h"
#include "objects/player/blast.h"
#include "objects/tunable_read.h"
#include "objects/game_state.h"
#include "objects/sides.h"
#include "objects/enemies/gate_post.h"
#include "objects/object_calls.h"
#include "objects/player_base.h"
#include "render/batch/glow_lines.h"
#include "foundation/frame_clock.h"

namespace title {

namespace {

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Whether the player crossed the beam from C to O (unit axis u) this frame, or stands in its band,
// with its projection between the posts (both ends included).
bool Crossed(const GatePost& c, const GatePost& o, float ux, float uy, const PlayerBase& p) {
  // Only the sign is used of this one, so the axis need not be of unit length. Taking the posts'
  // previous positions too makes a beam that sweeps over a standing player count as crossed.
  const float s_before =
      Cross(p.previous_position.x - c.previous_position.x,
            p.previous_position.y - c.previous_position.y,
            o.previous_position.x - c.previous_position.x,
            o.previous_position.y - c.previous_position.y);
  const int s0 = s_before >= 0.0f ? 1 : 0;
  const float rx = p.position.x - c.position.x;
  const float ry = p.position.y - c.position.y;
  const float s = Cross(rx, ry, ux, uy);
  // s is the signed distance from the beam line. With a half width of 4 and a player who was on
  // the positive side, s = 10 gives 1, 1, 1 and no crossing, s = 2 gives 1, 0, 1 and s = -10 gives
  // 1, 0, 0, both crossings.
  const int s1 = s - gate_beam_half_width >= 0.0f ? 1 : 0;
  const int s2 = s + gate_beam_half_width >= 0.0f ? 1 : 0;
  if (s0 == s1 && s1 == s2) return false;
  if (rx * ux + ry * uy < 0.0f) return false;
  return !((p.position.x - o.position.x) * ux + (p.position.y - o.position.y) * uy > 0.0f);
}

void CarryOutCrossing(GatePost& c, GatePost& o, PlayerBase& p) {
  // Over one frame this rate amounts to the growth share of the full radius; frame_time must not
  // be zero.
  const float rate = gate_blast_radius / frame_time * gate_blast_growth_share;
  blast_spawn(c.position, &p, kBlastGate, gate_blast_radius, rate);
  blast_spawn(o.position, &p, kBlastGate, gate_blast_radius, rate);
  PlayerSlot& slot = game_state.slots[player_record_index(p.slot)];
  // A crossing too long after the last one, or one that follows a full combo, starts again at 1.
  // The count thus runs from 1 to kGateComboMax, and the cue offset from 0 to one less.
  if (game_state.game_clock - slot.gate_combo_time > tunable_read(gate_combo_window) ||
      slot.gate_combo_count >= kGateComboMax) {
    slot.gate_combo_count = 0;
  }
  slot.gate_combo_count += 1;
  slot.gate_combo_time = game_state.game_clock;
  int32_t step = slot.gate_combo_count;
  if (step < 1) step = 1;
  if (step > kGateComboMax) step = kGateComboMax;
  object_cue(cue_in_run(kCueGateCombo1, step - 1));
  c.kill(KillInfo{&p, &p, kCauseGateCrossing});
  o.kill(KillInfo{&p, &p, kCauseGateCrossing});
}

}  // namespace

void gate_posts_update() {
  ObjectList& posts = object_lists[kListGatePosts];
  for (ListNode* n = posts.next; n != &posts; n = n->next) {
    auto& c = *static_cast<GatePost*>(n->owner);
    // Only the leader's node stands for the pair; otherwise each beam would be tested twice.
    if (c.dead() || c.is_leader == 0 || c.partner == nullptr) continue;
    GatePost& o = *c.partner;
    const float dx = o.position.x - c.position.x;
    const float dy = o.position.y - c.position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Posts less than a unit apart give no dependable axis, and at zero distance the division
    // would fail.
    if (!(dist >= 1.0f)) continue;
    const float ux = dx * (1.0f / dist);
    const float uy = dy * (1.0f / dist);
    ObjectList& players = object_lists[kListPlayers];
    for (ListNode* m = players.next; m != &players; m = m->next) {
      auto& p = *static_cast<PlayerBase*>(m->owner);
      if (p.dead()) continue;
      if (!Crossed(c, o, ux, uy, p)) continue;
      CarryOutCrossing(c, o, p);
      // The posts are spent, so the first player found in list order gets the crossing. The outer
      // loop still reads this post's next link, so kill must not unlink it at once.
      break;
    }
  }
}

void gate_beams_draw() {
  const float* a = gate_beam_colour.value;
  const float* b = gate_beam_flash_colour.value;
  const ObjectList& posts = object_lists[kListGatePosts];
  for (const ListNode* n = posts.next; n != &posts; n = n->next) {
    const auto& c = *static_cast<const GatePost*>(n->owner);
    if (c.dead() || c.is_leader == 0 || c.partner == nullptr) continue;
    const GatePost& o = *c.partner;
    // Cubing makes the flash fade quickly from its peak: at 0.5 only an eighth of the flash colour
    // is mixed in.
    const float k = c.beam_flash * c.beam_flash * c.beam_flash;
    const Vec4 colour{a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k,
                      a[2] + (b[2] - a[2]) * k, a[3] + (b[3] - a[3]) * k};
    draw_glow_line(Vec4{c.position.x, c.position.y, 0.0f, 0.0f},
                   Vec4{o.position.x, o.position.y, 0.0f, 0.0f}, colour, gate_beam_width);
  }
}

}  // namespace title
