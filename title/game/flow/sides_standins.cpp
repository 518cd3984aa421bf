// Stand-in storage and comparator of the slot and side records until the session lands them;
// delete it then, in the same commit.
#include "game/flow/sides.h"

namespace title {

PlayerSlot player_slots[kMaxPlayerSlots] = {};
SideRecord side_records[kMaxSides] = {};
int32_t slot_count = 0;
int32_t side_count = 0;

int side_score_compare(const void* a, const void* b) {
  const int32_t i = *static_cast<const int32_t*>(a);
  const int32_t j = *static_cast<const int32_t*>(b);
  if (side_records[i].score != side_records[j].score) {
    return side_records[i].score > side_records[j].score ? -1 : 1;
  }
  return i < j ? -1 : (i > j ? 1 : 0);
}

}  // namespace title
