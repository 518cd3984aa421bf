// Stand-ins for the scripted mode's kill counters and the award record until they are built. When
// the game flow lands its real routine, delete its stand-in here in the same commit.
#include "game/flow/game_rules.h"

namespace title {

void achievement_award(int32_t slot, int32_t bits, int32_t flags) {
  (void)slot, (void)bits, (void)flags;
}

}  // namespace title
