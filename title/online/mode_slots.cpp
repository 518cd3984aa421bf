/*
 * Converts between game modes and the slots that index the per-user tables, and answers unlock
 * questions by testing a slot's bit in the current user's settings record. The two mode tables
 * must stay inverses, since settings_slot_is_new turns a slot into a mode and
 * settings_mode_unlocked turns it back. Out-of-range input gets a neutral answer instead of a
 * table read.
 */
#include "online/mode_slots.h"

#include "online/session_link.h"
#include "online/settings_record.h"

namespace title {

namespace {

constexpr int32_t kModeToSlot[6] = {1, 0, 5, 3, 2, 4};
constexpr GameMode kSlotToMode[6] = {kGameModeLives, kGameModeTimed,   kGameModeEdges,
                                     kGameModeCalmRush, kGameModeZones, kGameModeStages};
constexpr uint32_t kSlotBit[6] = {1, 2, 4, 8, 16, 32};
// The slot that comes before each one in the unlock chain: from slot 5 it leads back through 3, 2,
// 0 and 4 to slot 1, where -1 ends it.
constexpr int32_t kSlotPrerequisite[6] = {4, -1, 0, 2, 1, 3};

bool valid(int32_t index) { return index >= 0 && index <= 5; }

}  // namespace

int32_t mode_to_slot(GameMode mode) {
  const int32_t number = game_mode_number(mode);
  return valid(number) ? kModeToSlot[number] : -1;
}
int32_t mode_to_slot_2(GameMode mode) { return mode_to_slot(mode); }
GameMode slot_to_mode(int32_t slot) { return valid(slot) ? kSlotToMode[slot] : kGameModeNone; }
uint32_t slot_bit(int32_t slot) { return valid(slot) ? kSlotBit[slot] : 0; }
int32_t slot_prerequisite(int32_t slot) { return valid(slot) ? kSlotPrerequisite[slot] : -1; }

bool settings_mode_unlocked(GameMode mode) {
  // Answered before the record is read, so this mode is open even when its slot's bit is clear.
  if (mode == kGameModeTimed) return true;
  if (!valid(game_mode_number(mode))) return false;
  const UserSettingsRecord* record = settings_for_user(session_link().current_user());
  return (record->unlocked_slots & slot_bit(mode_to_slot(mode))) != 0;
}

bool settings_slot_is_new(int32_t slot) {
  // The slot indexes slot_progress directly below, so it must be in range first.
  if (!valid(slot)) return false;
  const UserSettingsRecord* record = settings_for_user(session_link().current_user());
  return settings_mode_unlocked(slot_to_mode(slot)) && record->slot_progress[slot] == 0;
}

}  // namespace title
