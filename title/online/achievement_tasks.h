// Achievement writes and the listing of what a profile holds, on queue B. The title knows an
// achievement by its bit (0x001..0x800), the platform by its identifier 1..12.
#pragma once

#include <cstdint>

#include "online/online_task.h"
#include "runtime/online/achievements.h"

namespace title {

inline constexpr int32_t kAchievementCount = 12;

// The platform identifier of bit (1 << i) is kAchievementIds[i].
inline constexpr uint32_t kAchievementIds[kAchievementCount] = {5, 7, 11, 12, 1, 3,
                                                                6, 2, 4,  8,  9, 10};
// The bit of identifier 1..12; 0 for any other.
uint32_t achievement_bit_of_id(uint32_t id);

class AchievementWriteTask : public OnlineTask {
 public:
  // Clears the failure globals: every new write starts clean.
  AchievementWriteTask(int32_t user_index, uint32_t requested_bits);
  bool Step() override;
  void Error(uint32_t code) override;

  int32_t user;
  uint64_t xuid;  // the slot's XUID when the task was made
  int32_t count = 0;
  uint32_t bits;
  zev::kernel::XUSER_ACHIEVEMENT entries[kAchievementCount] = {};
};

class AchievementListTask : public OnlineTask {
 public:
  explicit AchievementListTask(int32_t user_index);
  ~AchievementListTask() override;
  bool Step() override;
  void Finish() override;
  // Adds the bits of the achieved records to the user's slot; null/0 adds nothing.
  virtual void OnAchievementsEnumerated(const zev::kernel::XACHIEVEMENT_DETAILS* list,
                                        int32_t count);

  int32_t user;
  uint64_t xuid;
  HandleWord enumerator = zev::kernel::kInvalidHandleValue;
  uint8_t* buffer = nullptr;
  bool delivered = false;
};

// Appends {user, id} when the task has room, the bit is requested and the user's slot does not
// hold it yet.
void achievement_task_add(AchievementWriteTask* task, int32_t user, uint32_t requested,
                          uint32_t bit, uint32_t id);

}  // namespace title
