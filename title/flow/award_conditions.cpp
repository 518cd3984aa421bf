// The awards the single-player modes grant during play. Checked every frame, paused frames too;
// achievement_award ignores what the slot already holds, so a lasting condition grants once.
#include "flow/achievement_award.h"
#include "flow/frame_steps.h"
#include "objects/game_state.h"
#include "flow/session.h"

namespace title {

namespace {

constexpr int32_t kKillRunAwardCount = 75;
constexpr int32_t kEdgeWaveAwardCount = 8;
constexpr int64_t kUncollectedAwardScore = 1000;
constexpr int32_t kZonesAwardCount = 30;
constexpr int32_t kCollectorAwardCount = 500;

}  // namespace

void award_conditions_check() {
  if (session_is_in_game() == 0 || game_state.multiplayer != 0) return;
  const PlayerSlot& slot = game_state.slots[0];
  if (slot.side < 0 || slot.side >= kMaxSides) return;
  const SideRecord& s = game_state.sides[slot.side];
  switch (game_state.game_mode) {
    case kGameModeTimed:
      if (slot.award_count >= kKillRunAwardCount) achievement_award(0, kAwardKillRun, 0);
      break;
    case kGameModeCalmRush:
      if (side_untouched(s) && game_state.edge_wave_count >= kEdgeWaveAwardCount) {
        achievement_award(0, kAwardEdgesUntouched, 0);
      }
      if (int64_t(s.score) >= kUncollectedAwardScore && s.multiplier == 1) {
        achievement_award(0, kAwardScoreUncollected, 0);
      }
      break;
    case kGameModeZones:
      if (side_untouched(s) && s.zones_captured >= kZonesAwardCount) {
        achievement_award(0, kAwardZonesUntouched, 0);
      }
      break;
    default:
      break;
  }
  if (s.multiplier >= kCollectorAwardCount) achievement_award(0, kAwardCollector, 0);
}

}  // namespace title
