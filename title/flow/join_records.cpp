/*
 * Defines the join page's records, zeroed at start: nobody has joined.
 */
#include "flow/join_records.h"

namespace title {

JoinSlot join_slots[kJoinSlotCount] = {};
int32_t selected_game_entry = 0;
int32_t competitive = 0;

}  // namespace title
