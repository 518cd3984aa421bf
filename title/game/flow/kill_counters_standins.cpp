// Stand-ins for the session's kill and pickup counters and checks until the session and the
// spawn directors are built. When the game flow lands its real routine, delete its stand-in here
// in the same commit.
#include "game/flow/game_rules.h"

namespace title {

// No end condition exists before the session does: every player may go on scoring.
bool player_can_continue(const GameObject* player) {
  (void)player;
  return true;
}
void achievement_award(int32_t slot, int32_t bits, int32_t flags) {
  (void)slot, (void)bits, (void)flags;
}
void gameplay_add_kill_weight(const GameObject* victim) { (void)victim; }
void scripted_mode_count_kill(const GameObject* victim) { (void)victim; }
void gameplay_counter_add(int32_t n) { (void)n; }
void scripted_mode_stage_add(int32_t n) { (void)n; }

}  // namespace title
