// What an effect PowerUp gives: the rank class of the collecting player's side picks a table, one
// draw picks the effect, and the effect starts timers on the player or on its rivals, or sets off
// a bomb Blast at the player.
#include "strings/string_slots.h"
#include "foundation/random.h"
#include "objects/player/blast.h"
#include "objects/flow_calls.h"
#include "objects/game_state.h"
#include "objects/object_calls.h"
#include "objects/power_ups/power_up.h"
#include "objects/side_ranking.h"

namespace title {

namespace {

std::span<const int32_t> EffectTable(int32_t rank_class) {
  switch (rank_class) {
    case 0: return power_up_effects_lead;
    case 1: return power_up_effects_middle;
    case 2: return power_up_effects_last;
    default: return {};
  }
}

// Sets `timer` of every player of another side than `player`'s.
template <class Timer>
void SetRivals(const PlayerBase& player, Timer timer) {
  ObjectList& list = object_lists[kListPlayers];
  for (ListNode* n = list.next; n->owner != nullptr; n = n->next) {
    auto& other = static_cast<PlayerBase&>(*n->owner);
    if (other.side != player.side) other.*timer = power_up_effect_duration;
  }
}

}  // namespace

int32_t power_up_rank_of_player(const PlayerBase& player) {
  SideRanking ranking{};
  ranking.count = 0;
  for (int32_t i = 0; i < kMaxSides; ++i) {
    ranking.side_indices[i] = -1;
    ranking.ranks[i] = -1;
    ranking.rank_classes[i] = 0;
  }
  sides_sort_for_ranking(&ranking);
  for (int32_t i = 0; i < ranking.count; ++i) {
    if (ranking.side_indices[i] == player.side) return ranking.rank_classes[i];
  }
  return 1;
}

int32_t power_up_pick_effect(std::span<const int32_t> table) {
  if (table.empty()) return 0;
  for (int32_t tries = 0; tries < kPowerUpRedrawLimit; ++tries) {
    const uint32_t word = rng_next_u32(game_rng);
    const int32_t kind = table[word % static_cast<uint32_t>(table.size())];
    if (!(game_state.game_mode == kGameModeEdges && kind == kPowerUpEffectSpread)) return kind;
  }
  return 0;
}

void power_up_apply(PlayerBase& player, int32_t rank_class) {
  const std::span<const int32_t> table = EffectTable(rank_class);
  if (table.empty()) return;
  power_up_effect(player, power_up_pick_effect(table));
}

void power_up_effect(PlayerBase& player, int32_t effect) {
  if (effect < kPowerUpEffectBoost || effect > kPowerUpEffectKinds) return;
  const CueId cue = kPowerUpEffectCues[effect - 1];
  switch (effect) {
    case kPowerUpEffectBoost: player.boost_time = power_up_effect_duration; break;
    case kPowerUpEffectShield: player.shield_item_time = power_up_effect_duration; break;
    case kPowerUpEffectSlowRivals: SetRivals(player, &PlayerBase::slow_time); break;
    case kPowerUpEffectMagnet: player.magnet_time = power_up_effect_duration; break;
    case kPowerUpEffectBomb:
      // The cue leads here: the Blast's first step runs in its constructor.
      blast_spawn(player.position, &player, kBlastBomb, power_up_blast_radius,
                  power_up_blast_growth);
      object_cue(cue);
      break;
    case kPowerUpEffectSpread: player.spread_time = power_up_effect_duration; break;
    default: SetRivals(player, &PlayerBase::freeze_time); break;  // kPowerUpEffectFreezeRivals
  }
  object_text_b(player.position, player.colour_selector, text_format_plain,
                strings_get(kPowerUpEffectStrings[effect - 1]), wall_bounce_factor);
  if (effect == kPowerUpEffectBomb) {
    flow_calls().pacing_relief();
  } else {
    object_cue(cue);
  }
}

}  // namespace title
