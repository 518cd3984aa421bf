// Stand-in for the award record as the object model calls it, until it is joined to the real one
// (achievement_award.h). When the game flow lands its real routine, delete the stand-in here.
#include "game/flow/game_rules.h"

namespace title {

void achievement_award(int32_t slot, int32_t bits, int32_t flags) {
  (void)slot, (void)bits, (void)flags;
}

}  // namespace title
