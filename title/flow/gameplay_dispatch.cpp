// Step 4 of the frame update: in a versus game a PowerUp drops at a fixed interval, by chance
// near the side in last place; then the enemy supply of the mode runs (the wave script in mode 2
// whether or not a player lives, the directors only while one does).
#include <cmath>

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "foundation/random.h"
#include "flow/director.h"
#include "flow/flow_constants.h"
#include "flow/flow_globals.h"
#include "flow/frame_steps.h"
#include "objects/game_state.h"
#include "flow/scripted_mode.h"
#include "flow/session.h"
#include "flow/spawn_placement.h"
#include "objects/power_ups/power_up_hooks.h"
#include "objects/game_object.h"
#include "objects/player_queries.h"
#include "objects/side_ranking.h"
#include "foundation/frame_clock.h"
#include "world/arena.h"

namespace title {

namespace {

constexpr int32_t kPowerUpDropKind = 3;
constexpr int32_t kMemberDraws = 5;
constexpr int32_t kPlacementTries = 10;
constexpr int32_t kLastPlaceStrict = 2;

// A live member's Player of the strictly last side, by up to five draws; null when none.
GameObject* TrailingPlayer() {
  SideRanking ranking{};
  for (int32_t k = 0; k < kMaxSides; ++k) {
    ranking.side_indices[k] = -1;
    ranking.ranks[k] = -1;
  }
  sides_sort_for_ranking(&ranking);
  if (ranking.count < 2 || ranking.rank_classes[ranking.count - 1] != kLastPlaceStrict) {
    return nullptr;
  }
  const int32_t side = ranking.side_indices[ranking.count - 1];
  if (side < 0 || side >= kMaxSides) return nullptr;
  const SideRecord& s = game_state.sides[side];
  if (s.member_count < 1) return nullptr;
  for (int32_t d = 0; d < kMemberDraws; ++d) {
    const uint32_t word = rng_next_u32(game_rng);
    const int32_t slot = s.member_slots[word % static_cast<uint32_t>(s.member_count)];
    if (slot >= 0 && slot < kMaxPlayerSlots && game_state.slots[slot].player != nullptr) {
      return game_state.slots[slot].player;
    }
  }
  return nullptr;
}

}  // namespace

void versus_power_up_drop() {
  Point2 p{};
  arena_point_away_from_players(p, kDropClearance);
  const float u = rng_float(game_rng, 1.0f);
  if (u > kDropChance) {
    if (const GameObject* player = TrailingPlayer()) {
      for (int32_t t = 0; t < kPlacementTries; ++t) {
        const double a = static_cast<double>(rng_float_signed(game_rng, 1.0f) * kDropAngle);
        const Point2 q{player->position.x + static_cast<float>(std::cos(a)) * kDropRadius,
                       player->position.y + static_cast<float>(std::sin(a)) * kDropRadius};
        if (std::fabs(q.x) <= arena_extent_x && std::fabs(q.y) <= arena_extent_y) {
          p = q;
          break;
        }
      }
    }
  }
  audio_play_cue(kCueVersusPowerUpDrop);
  power_up_construct(p, kPowerUpDropKind);
}

void gameplay_update() {
  GameState& g = game_state;
  if (!session_gameplay_held() && g.multiplayer != 0 && g.side_count >= 2 && player_any_alive()) {
    g.power_up_drop_timer -= frame_time;
    if (!(g.power_up_drop_timer > kTimerRest)) {
      g.power_up_drop_timer = kDropInterval;
      versus_power_up_drop();
    }
  }
  if (session_gameplay_held() || spawning_disabled.value != 0) return;
  if (g.game_mode == kGameModeStages) {
    scripted_mode_update();
  } else if (player_any_alive()) {
    if (g.game_mode == kGameModeTimed) {
      timed_director_update();
    } else {
      director_update();
    }
  }
}

}  // namespace title
