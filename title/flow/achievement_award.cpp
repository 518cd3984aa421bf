#include "flow/achievement_award.h"

#include "audio/cues/audio_services.h"
#include "audio/cues/cue_ids.h"
#include "objects/game_log.h"
#include "objects/game_state.h"
#include "online/achievement_awards.h"
#include "online/user_slots.h"
#include "runtime/kernel/log.h"

namespace title {

namespace {

// The pad of the slot's steering controller, or -1 when the slot has none.
int32_t slot_pad(const PlayerSlot& slot) {
  const int32_t c = slot.controller_a;
  if (c < 0 || c >= game_state.controller_count || c >= kMaxControllers) return -1;
  return game_state.controller_table[c].pad;
}

}  // namespace

void achievement_award(int32_t slot_index, uint32_t bits, uint32_t flags) {
  if (game_state.multiplayer != 0) return;
  if (slot_index < 0 || slot_index >= game_state.slot_count || slot_index >= kMaxPlayerSlots) return;
  PlayerSlot& slot = game_state.slots[slot_index];
  if ((slot.award_bits & bits) != 0) return;
  slot.award_bits |= bits;
  const int32_t pad = slot_pad(slot);
  // Without a pad there is no user to hold or receive the award: it stays recorded only.
  if (pad < 0 || pad > 3) {
    TITLE_LOG_WARN(game_log_category(), "award 0x%x for slot %d kept: the slot has no pad", bits,
                   slot_index);
    return;
  }
  if ((user_slot_get(pad)->awarded_achievements & bits) != 0) return;
  TITLE_LOG_DEBUG(game_log_category(), "award 0x%x for slot %d (flags %u)", bits, slot_index,
                  flags);
  if ((flags & kAwardNoCue) == 0) audio_play_cue(kCueAchievement);
  if ((flags & kAwardNoWrite) == 0) online_award_achievement(pad, slot.award_bits);
}

}  // namespace title
