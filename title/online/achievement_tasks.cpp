/*
 * Writes newly earned achievements to a user's profile and reads back which ones the profile
 * already holds, both as stepped tasks. The two meet in the user slot's awarded_achievements mask:
 * a finished write and the listing add bits to it, and a write leaves out whatever is already
 * there. Both tasks remember the XUID the slot had when they were made and change the mask only if
 * it is still the same, so a sign-in change during the call cannot credit another profile. A
 * failed write leaves its user and bits in the award_failed globals.
 */
#include "online/achievement_tasks.h"

#include <algorithm>
#include <new>

#include "objects/game_state.h"
#include "online/achievement_awards.h"
#include "online/online_log.h"
#include "online/profile_tasks.h"
#include "online/user_slots.h"
#include "runtime/online/enumerate.h"

namespace title {

namespace k = zev::kernel;

uint8_t award_failed = 0;
int32_t award_failed_user = -1;
uint32_t award_failed_bits = 0;

namespace {
constexpr const char* kWriteTaskName = "AchievementWriteTask";
constexpr const char* kListTaskName = "AchievementListTask";
}  // namespace

// The bit comes from the position in kAchievementIds, which is not in identifier order: identifier
// 5 is at index 0 and gives 0x001, identifier 1 at index 4 gives 0x010.
uint32_t achievement_bit_of_id(uint32_t id) {
  for (int32_t i = 0; i < kAchievementCount; ++i) {
    if (kAchievementIds[i] == id) return 1u << i;
  }
  return 0;
}

void achievement_task_add(AchievementWriteTask* task, int32_t user, uint32_t requested,
                          uint32_t bit, uint32_t id) {
  // A skipped achievement leaves count alone, so the entries stay packed from index 0, as the
  // write call expects.
  if (task->count >= kAchievementCount || (requested & bit) == 0 ||
      (user_slot_get(user)->awarded_achievements & bit) != 0) {
    return;
  }
  task->entries[task->count++] = k::XUSER_ACHIEVEMENT{static_cast<uint32_t>(user), id};
}

// ---- write ----

AchievementWriteTask::AchievementWriteTask(int32_t user_index, uint32_t requested_bits)
    : OnlineTask(kWriteTaskName),
      user(user_index),
      xuid(user_slot_get(user_index)->xuid),
      bits(requested_bits) {
  award_failed = 0;
  award_failed_user = -1;
  award_failed_bits = 0;
}

bool AchievementWriteTask::Step() {
  switch (step) {
    case 0: {
      for (int32_t i = 0; i < kAchievementCount; ++i) {
        // With bits 0x005 and neither held yet, i = 0 and i = 2 add identifiers 5 and 11, and
        // count ends at 2.
        achievement_task_add(this, user, bits, 1u << i, kAchievementIds[i]);
      }
      if (count == 0) return false;
      // The entries and overlapped are members because the platform may still use them after Step
      // has returned.
      const uint32_t answer =
          k::XUserWriteAchievements(static_cast<uint32_t>(count), entries, &overlapped);
      return task_await_call(this, answer);
    }
    case 1:
      if (user_slot_get(user)->xuid == xuid) user_slot_get(user)->awarded_achievements |= bits;
      return false;
    default:
      return false;
  }
}

// Any failure is offered for a retry, an immediate refusal as much as a failed write: either
// way the award did not reach the profile. Only a refusal because another copy holds the user
// folder goes unsaid: the start said it once.
void AchievementWriteTask::Error(uint32_t code) {
  if (code != k::kErrorFolderInUse) {
    TITLE_LOG_WARN(OnlineLog(), "Achievement write of user %d failed (%08X)", user, code);
  }
  award_failed = 1;
  award_failed_user = user;
  award_failed_bits = bits;
}

// ---- listing ----

AchievementListTask::AchievementListTask(int32_t user_index)
    : OnlineTask(kListTaskName), user(user_index), xuid(user_slot_get(user_index)->xuid) {}

AchievementListTask::~AchievementListTask() { delete[] buffer; }

bool AchievementListTask::Step() {
  switch (step) {
    case 0: {
      uint32_t size = 0;
      if (k::XUserCreateAchievementEnumerator(0, static_cast<uint32_t>(user), 0, 0, 0,
                                              kAchievementCount, &size, &enumerator) != 0) {
        return false;
      }
      buffer = new (std::nothrow) uint8_t[size];
      if (buffer == nullptr) return false;
      // Any answer but pending ends the task with delivered still false, which Finish turns into
      // an empty list.
      if (k::XEnumerate(enumerator, buffer, size, nullptr, &overlapped) != k::kErrorIoPending) {
        return false;
      }
      ++step;
      return true;
    }
    case 1:
      if (user_slot_get(user)->xuid == xuid) {
        delivered = true;
        // InternalHigh is the number of records returned, not bytes.
        OnAchievementsEnumerated(reinterpret_cast<const k::XACHIEVEMENT_DETAILS*>(buffer),
                                 std::min<int32_t>(static_cast<int32_t>(overlapped.InternalHigh),
                                                   kAchievementCount));
      }
      return false;
    default:
      return false;
  }
}

void AchievementListTask::Finish() {
  if (enumerator != k::kInvalidHandleValue) {
    handle_close_deferred(enumerator);
    enumerator = k::kInvalidHandleValue;
  }
  // Makes up the callback when Step did not get to it, because the enumeration failed or the
  // slot's XUID changed.
  if (!delivered) OnAchievementsEnumerated(nullptr, 0);
}

void AchievementListTask::OnAchievementsEnumerated(const k::XACHIEVEMENT_DETAILS* list,
                                                   int32_t count) {
  if (list == nullptr) return;
  uint32_t held = 0;
  for (int32_t i = 0; i < count; ++i) {
    if ((list[i].dwFlags & k::kAchievementAchieved) != 0) held |= achievement_bit_of_id(list[i].dwId);
  }
  // The listing only adds bits, so a write that finished while it ran is not undone.
  user_slot_get(user)->awarded_achievements |= held;
}

// ---- entry points ----

void online_award_achievement(int32_t user, uint32_t bits) {
  if (game_state.multiplayer != 0 || bits == 0) return;
  task_queue_submit_b(new (std::nothrow) AchievementWriteTask(user, bits));
}

OnlineTask* achievement_list_task_create(int32_t user) {
  return new (std::nothrow) AchievementListTask(user);
}

}  // namespace title
