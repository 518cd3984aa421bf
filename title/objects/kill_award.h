// The single place where a kill turns into score: the attacking player's side gets the kill
// count, the score (a base by the victim's type times the side's multiplier, with bonuses for
// special sources), extra lives and bombs at score thresholds, and the floating texts.
#pragma once

#include <cstdint>

#include "objects/sides.h"
#include "objects/kill_info.h"

namespace title {

class GameObject;

// Scores by the victim's type are used as they stand.
inline constexpr float kill_score_scale = 1.0f;
static_assert(kill_score_scale == 1.0f);
// Award texts of a kill that earns both a life and a bomb sit this far above and below the player.
inline constexpr float award_text_offset = 12.0f;
// Passed where the award texts take their float: the world's timed texts read it as their
// lifetime in seconds (the last of which they fade).
inline constexpr float award_text_scale = 2.5f;
// Seconds the HUD shows the gate-bonus kill count after a gate-charged kill.
inline constexpr float gate_bonus_display_time = 2.0f;
// The HUD stops refreshing the gate-bonus display past this many kills.
inline constexpr int32_t kGateBonusDisplayLimit = 75;
inline constexpr int32_t kMaxLivesOrBombs = 9;

// Whether the player's side may still score: the clock has not run out, or the side has lives or
// a member still in play.
bool player_can_continue(const GameObject* player);
// Credits the kill to the attacking player's side. Nothing unless the attacker is a player, the
// cause is not 0, 2 or 4 and the player may still score; see the .cpp for the steps.
void player_award_kill(const KillInfo* info, const GameObject* victim);
// The base score of a victim by its type id (GatePosts by the slot's gate combo).
int64_t kill_base_score(const GameObject& victim, const PlayerSlot& slot);

// a x b, limited to the int64 range instead of overflowing.
int64_t saturating_multiply(int64_t a, int64_t b);

}  // namespace title
