/*
 * Turns a reported kill into gains for the attacker's side. player_award_kill is the entry: it
 * asks player_can_continue whether the side may still score, takes a base from kill_base_score and
 * carries it through saturating steps, so a huge score sticks at its limit instead of wrapping.
 * Score, lives, bombs and their thresholds sit in the side's record, which its members share,
 * while the gate counters belong to the player's slot.
 */
#include "objects/kill_award.h"

#include <limits>

#include "audio/cues/cue_ids.h"
#include "strings/string_slots.h"
#include "objects/type_ids.h"
#include "objects/game_state.h"
#include "objects/flow_calls.h"
#include "objects/object_calls.h"
#include "objects/player_base.h"
#include "render/text/stroke_text.h"
#include "runtime/kernel/crt.h"

namespace title {

namespace {

// Values of game_state.end_condition that player_can_continue tells apart.
constexpr int32_t kEndByLives = 0;
constexpr int32_t kEndByClock = 2;

constexpr int32_t kGateComboCap = 5;
constexpr int32_t kAwardGateCombo = 0x1;

// An Attractor is worth more the more it swallowed.
constexpr int64_t kAttractorScores[12] = {100, 300, 500, 700, 900, 1100,
                                          1500, 1900, 2400, 2900, 3700, 4500};
constexpr int64_t kAttractorScoreBeyond = 6000;

// Whether the kill's source earns five times the score.
bool SourceMultipliesScore(const GameObject* source) {
  // A kill may come without a source; it then earns the ordinary score.
  if (source == nullptr) return false;
  switch (source->type_id) {
    case kTypeAttractor:
    case kTypeGatePost:
      return true;
    case kTypeBlast: {
      const int32_t kind = source->kill_fact_blast_kind();
      // Gate and attractor blasts qualify; a bomb's blast (kind 0) does not.
      return kind == 1 || kind == 2;
    }
    case kTypeBullet:
      return source->kill_fact_gate_charge() > 0;
    default:
      return false;
  }
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  // Compares against the room left below the maximum, because a + b itself could wrap and look
  // small.
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

bool ScoreReaches(uint64_t score, int64_t threshold) {
  // Zero or negative thresholds count as reached; without this test the cast would turn a negative
  // one into a huge unsigned value.
  return threshold <= 0 || score >= static_cast<uint64_t>(threshold);
}

}  // namespace

int64_t saturating_multiply(int64_t a, int64_t b) {
  int64_t out = 0;
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  // An overflowing product has no zero factor, so the two signs alone tell which limit it passed.
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                            : std::numeric_limits<int64_t>::max();
}

int64_t kill_base_score(const GameObject& victim, const PlayerSlot& slot) {
  switch (victim.type_id) {
    case kTypeChaser: case kTypeWobbleChaser: case kTypeSplitterPiece: case kTypeProximityShell:
    case kTypeArcGuard:
      return 50;
    case kTypeAttractor: {
      const int32_t s = victim.kill_fact_swallowed();
      // A count of 4 gives 900; 12 or more, or a negative count, falls outside the table and gives
      // 6000.
      return s >= 0 && s < 12 ? kAttractorScores[s] : kAttractorScoreBeyond;
    }
    case kTypeDodger: case kTypeSplitter: case kTypeSpinner:
      return 100;
    case kTypeCharger:
      return 350;
    case kTypeDarter: case kTypeDividingPair:
      return 10;
    case kTypeTailLeader:
      return 150;
    case kTypeSpinHomer: case kTypeTumbler:
      return 25;
    case kTypeChildSpawner:
      return 500;
    case kTypeWanderer:
      return victim.kill_fact_wanderer_variant() != 0 ? 125 : 75;
    case kTypeGatePost: {
      // Grows with the square of the combo: 0 or 1 gives 100, 3 gives 900, and from 5 on it stays
      // at 2500.
      int64_t k = slot.gate_combo_count >= 2 ? slot.gate_combo_count : 1;
      if (k > kGateComboCap) k = kGateComboCap;
      return 100 * k * k;
    }
    case kTypeShooter:
      return 75;
    default:
      return 0;
  }
}

bool player_can_continue(const GameObject* player) {
  const GameState& g = game_state;
  // Under the clock, lives do not matter, and a kill at exactly the limit no longer scores.
  if (g.end_condition == kEndByClock) return g.game_clock < g.time_limit;
  // Any end condition other than lives or clock answers false, so player_award_kill credits
  // nothing under it.
  if (g.end_condition != kEndByLives) return false;
  const PlayerBase* pb = as_player(player);
  if (pb == nullptr) return false;
  const SideRecord& side = g.sides[player_record_index(pb->side)];
  if (side.lives > 0) return true;
  // With no lives left, one member in play or with a live player object keeps the whole side
  // scoring, even for a teammate's kill.
  for (int32_t m = 0; m < side.member_count && m < kMaxPlayerSlots; ++m) {
    const int32_t slot = side.member_slots[m];
    if (slot < 0 || slot >= kMaxPlayerSlots) continue;
    const PlayerSlot& ps = g.slots[slot];
    if (ps.in_play != 0) return true;
    if (ps.player != nullptr && (ps.player->flags & kFlagDead) == 0) return true;
  }
  return false;
}


// In order: the filter; the kill count; the base score and the gate-combo award; the directors'
// counts; the score with the multiplier (doubled in mode 5, rounded down to a multiple of 5, five
// times that for special sources); extra life and bomb at their thresholds; the texts.
void player_award_kill(const KillInfo* info, const GameObject* victim) {
  if (info == nullptr || victim == nullptr || info->attacker == nullptr) return;
  if (info->cause == kCauseSwept || info->cause == kCauseContact || info->cause == kCauseBomb) {
    return;
  }
  const PlayerBase* player = as_player(info->attacker);
  if (player == nullptr) return;
  SideRecord& side = game_state.sides[player_record_index(player->side)];
  PlayerSlot& slot = game_state.slots[player_record_index(player->slot)];
  if (!player_can_continue(player)) return;

  // A gate pair counts as one kill, through its leader, and tail segments are not counted. Only
  // the kill count is affected: a follower post still goes on to the score below.
  const bool follower_post = victim->type_id == kTypeGatePost && !victim->kill_fact_gate_leader();
  if (victim->type_id != kTypeTailSegment && !follower_post) side.kill_count += 1;

  const int64_t base = kill_base_score(*victim, slot);
  if (victim->type_id == kTypeGatePost && slot.gate_combo_count >= kGateComboCap) {
    object_achievement(player->slot, kAwardGateCombo, 0);
  }
  // Reported before the score is worked out, so victims worth nothing, which return early below,
  // still reach the pacing and the stage count.
  flow_calls().add_kill_weight(victim);
  flow_calls().count_stage_kill(victim);

  float scaled = static_cast<float>(base) * static_cast<float>(side.multiplier);
  scaled = scaled * kill_score_scale;
  int64_t s = zev::kernel::crt::ToInt64Saturating(scaled);
  if (game_state.game_mode == kGameModeZones) s = saturating_multiply(s, 2);
  // A base of 75 with multiplier 3 gives s = 225 and q = 45: the award is 225, or 45 x 25 = 1125
  // for a special source. Below 5 points q is 0, and the kill ends here without score or text.
  const int64_t q = s / 5;
  if (q <= 0) return;

  int64_t award = saturating_multiply(q, 5);
  if (SourceMultipliesScore(info->source)) {
    award = saturating_multiply(q, 25);
    // The source cannot be null here, since SourceMultipliesScore rejects null.
    if (info->source->type_id == kTypeBullet && game_state.multiplayer == 0 && game_state.game_mode == kGameModeTimed) {
      slot.gate_bonus_kills += 1;
      if (slot.gate_bonus_kills <= kGateBonusDisplayLimit) {
        slot.gate_bonus_display = gate_bonus_display_time;
      }
    }
  }
  // The award is positive because q is above 0, so the cast to unsigned keeps its value.
  side.score = SaturatingAdd(side.score, static_cast<uint64_t>(award));

  bool life = false;
  bool bomb = false;
  // One step per kill: the threshold moves up tenfold once, and if the score already passes the
  // new one, the next scoring kill grants it.
  if ((game_state.mode_flags & kModeFlagNoScoreLives) == 0 && ScoreReaches(side.score, side.next_life_score)) {
    // At the cap of 9 the count stays put, but the flash, the cue, the text and the threshold step
    // still happen.
    if (side.lives < kMaxLivesOrBombs) side.lives += 1;
    side.lives_flash = 1.0f;
    side.next_life_score = saturating_multiply(side.next_life_score, 10);
    object_cue(kCueExtraLife);
    life = true;
  }
  // Tested apart from the life, so one kill can earn both; the two flags then choose the text
  // layout.
  if ((game_state.mode_flags & kModeFlagNoScoreBombs) == 0 && ScoreReaches(side.score, side.next_bomb_score)) {
    if (side.bombs < kMaxLivesOrBombs) side.bombs += 1;
    side.bombs_flash = 1.0f;
    side.next_bomb_score = saturating_multiply(side.next_bomb_score, 10);
    object_cue(kCueExtraBomb);
    bomb = true;
  }

  const Point2 at = player->position;
  const int32_t colour = player->colour_selector;
  if (life && bomb) {
    object_text_b({at.x, at.y - award_text_offset}, colour, text_format_plain,
                  strings_get(StringId::kExtraLife), award_text_scale);
    object_text_b({at.x, at.y + award_text_offset}, colour, text_format_plain,
                  strings_get(StringId::kExtraBomb), award_text_scale);
  } else if (life || bomb) {
    object_text_b(at, colour, text_format_plain,
                  strings_get(life ? StringId::kExtraLife : StringId::kExtraBomb),
                  award_text_scale);
  }
  // Shows the final award, multiplier and bonuses included, where the victim was, in the player's
  // colour.
  object_text_a(victim->position, colour, text_format_plain, number_to_text_grouped(award), 1.0f);
}

}  // namespace title
