#include "flow/results_progress.h"

#include <algorithm>

#include "objects/game_log.h"
#include "flow/session.h"
#include "online/mode_slots.h"
#include "online/settings_record.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

constexpr int32_t kModeSlotCount = 6;
constexpr int32_t kFullRateKills = 50;  // below: three points a kill, capped at 50
constexpr int32_t kPointsPerKill = 3;
// Above each of these the gain past it is halved again.
constexpr int32_t kGainSteps[] = {100, 200, 300};

}  // namespace

int32_t progress_gain(int32_t kills) {
  if (kills <= kFullRateKills) return std::clamp(kPointsPerKill * kills, 0, kFullRateKills);
  int32_t gain = kFullRateKills + (kills - kFullRateKills) / 2;
  for (int32_t step : kGainSteps) {
    if (gain > step) gain = step + (gain - step) / 2;
  }
  return gain;
}

int32_t progress_next_slot(int32_t slot) {
  if (slot < 0 || slot >= kModeSlotCount) return -1;
  // The chain is the prerequisite table read the other way.
  for (int32_t next = 0; next < kModeSlotCount; ++next) {
    if (slot_prerequisite(next) == slot) return next;
  }
  return -1;
}

bool settings_unlock_slot(int32_t user, int32_t slot) {
  const uint32_t bit = slot_bit(slot);
  UserSettingsRecord* record = settings_for_user(user);
  const bool newly = bit != 0 && (record->unlocked_slots & bit) == 0;
  record->unlocked_slots |= bit;
  return newly;
}

bool progress_record_game(int32_t user, int32_t slot, int32_t kills) {
  if (slot < 0 || slot >= kModeSlotCount) return false;
  UserSettingsRecord* record = settings_for_user(user);
  const int32_t cap = progress_max_get();
  const int32_t old_value = record->slot_progress[slot];
  // 64-bit so a stored value near the limit cannot overflow before the clamp.
  const int64_t sum = int64_t(old_value) + progress_gain(kills);
  const int32_t value = int32_t(std::clamp<int64_t>(sum, 0, std::max(cap, 0)));
  record->slot_progress[slot] = value;
  bool changed = value != old_value;
  if (value >= cap) {
    const int32_t next = progress_next_slot(slot);
    if (next >= 0 && settings_unlock_slot(user, next)) {
      changed = true;
      TITLE_LOG_DEBUG(game_log_category(), "progress: slot %d unlocks slot %d", slot, next);
    }
  }
  TITLE_LOG_DEBUG(game_log_category(), "progress: slot %d %d -> %d (%d kills)", slot, old_value,
                  value, kills);
  return changed;
}

}  // namespace title
