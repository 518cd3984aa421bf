// Loading and saving each user's settings record: tasks on queue B.
//
// Both tasks remember the XUID the slot held when they were made and are dropped (logged) when
// another profile holds the slot by the time their result would land, so a record never crosses
// from one profile to another. The write sends a snapshot taken when it was made.
#pragma once

#include <array>
#include <cstdint>

#include "online/online_task.h"
#include "online/settings_record.h"
#include "runtime/online/profile_settings.h"

namespace title {

inline constexpr uint32_t kProfileReadResultsBytes = 1500;

// Set by a failed profile write, for the popup dialog's retry; every new write clears them.
extern uint8_t profile_write_failed;
extern int32_t profile_write_failed_user;

class ProfileReadTask : public OnlineTask {
 public:
  explicit ProfileReadTask(int32_t user);
  ~ProfileReadTask() override;
  bool Step() override;
  void Error(uint32_t code) override;

  int32_t user;
  uint32_t setting_id = kSettingsRecordSettingId;
  uint32_t results_size = kProfileReadResultsBytes;
  uint8_t* results = nullptr;
  uint64_t xuid;  // the slot's XUID when the task was made

 private:
  bool issue_read();
  bool slot_changed() const;
  const zev::kernel::XUSER_READ_PROFILE_SETTING_RESULT* result() const;
};

class ProfileWriteTask : public OnlineTask {
 public:
  explicit ProfileWriteTask(int32_t user);
  bool Step() override;
  void Error(uint32_t code) override;

  int32_t user;
  zev::kernel::XUSER_PROFILE_SETTING setting;
  std::array<uint8_t, kSettingsRecordBytes> snapshot;  // the record when the task was made
  uint64_t xuid;
};

// Queues a read of the user's record and the achievement listing, in that order.
void settings_load_for_user(int32_t user);
void settings_save_for_user(int32_t user);
// The achievement listing a settings load also queues; null until achievements exist.
OnlineTask* achievement_list_task_create(int32_t user);

}  // namespace title
