/*
 * Moves a user's settings between the record in memory and the profile store, as small state
 * machines that advance through Step. Step returns true while there is more to wait for and false
 * when the task is over. The read asks first for the packed record and, when the answer is not a
 * usable one, for a single system setting; the write sends the bytes packed in its constructor. A
 * failed write leaves its user in two globals.
 */
#include "online/profile_tasks.h"

#include <cstring>
#include <new>
#include <string>

#include "online/online_log.h"
#include "online/user_slots.h"

namespace title {

namespace k = zev::kernel;

uint8_t profile_write_failed = 0;
int32_t profile_write_failed_user = -1;

namespace {

constexpr const char* kReadTaskName = "ProfileReadTask";
constexpr const char* kWriteTaskName = "ProfileWriteTask";

}  // namespace

// ---- read ----

ProfileReadTask::ProfileReadTask(int32_t user_index)
    : OnlineTask(kReadTaskName), user(user_index), xuid(user_slot_get(user_index)->xuid) {}

// The buffer lives as long as the task, because a pending call writes into it and the second read
// uses it again. Before the first step it is null, which delete accepts.
ProfileReadTask::~ProfileReadTask() { delete[] results; }

const k::XUSER_READ_PROFILE_SETTING_RESULT* ProfileReadTask::result() const {
  return reinterpret_cast<const k::XUSER_READ_PROFILE_SETTING_RESULT*>(results);
}

// The index alone cannot tell: a sign-in may put another profile at the same index while a read is
// pending.
bool ProfileReadTask::slot_changed() const {
  if (user_slot_get(user)->xuid == xuid) return false;
  TITLE_LOG_INFO(OnlineLog(), "Settings read of user %d dropped: another profile holds the slot",
                 user);
  return true;
}

// Both reads go through here. The step moves on only for a pending call, so 0 leads to 1 and 1 to
// 2; any other answer ends the task before a step looks at a buffer that was not filled.
bool ProfileReadTask::issue_read() {
  const uint32_t answer = k::XUserReadProfileSettings(
      0, static_cast<uint32_t>(user), 1, &setting_id, &results_size,
      reinterpret_cast<k::XUSER_READ_PROFILE_SETTING_RESULT*>(results), &overlapped);
  if (answer != k::kErrorIoPending) return false;
  ++step;
  return true;
}

bool ProfileReadTask::Step() {
  switch (step) {
    case 0:
      results = new (std::nothrow) uint8_t[results_size];
      if (results == nullptr) return false;
      return issue_read();
    case 1: {
      if (slot_changed()) return false;
      const auto* r = result();
      if (r->settings_count != 1) return false;
      const k::XUSER_PROFILE_SETTING& s = r->settings[0];
      // Id, source, type and length must all match: the span below takes exactly
      // kSettingsRecordBytes from pbData, so a shorter blob would be read past its end.
      if (s.setting_id == kSettingsRecordSettingId && s.source == k::kSettingSourceTitle &&
          s.data.type == k::kSettingTypeBinary && s.data.binary.cbData == kSettingsRecordBytes) {
        UserSettingsRecord record = settings_record_read(
            std::span<const uint8_t, kSettingsRecordBytes>(s.data.binary.pbData,
                                                            kSettingsRecordBytes));
        std::string changes;
        // Clamped in the local copy, so the live settings never receive the raw values.
        settings_record_clamp(&record, &changes);
        if (!changes.empty()) {
          TITLE_LOG_WARN(OnlineLog(), "Settings of user %d held values out of range (%s); "
                         "they were held to the usable range", user, changes.c_str());
        }
        *settings_for_user(user) = record;
        settings_mark_stored(user);
        return false;
      }
      // A record of another type or length also falls through to the second read, but only the
      // default source marks the user as having defaults.
      if (s.source == k::kSettingSourceDefault) settings_mark_defaults(user);
      setting_id = kSettingsSystemSettingId;
      return issue_read();
    }
    case 2: {
      if (slot_changed()) return false;
      const auto* r = result();
      // Only an integer equal to 1 changes the options; any other answer leaves them as they are.
      if (r->settings_count == 1 && r->settings[0].setting_id == kSettingsSystemSettingId &&
          r->settings[0].data.type == k::kSettingTypeInt32 && r->settings[0].data.nData == 1) {
        settings_for_user(user)->options = 1;
      }
      return false;
    }
    default:
      return false;
  }
}

void ProfileReadTask::Error(uint32_t code) {
  TITLE_LOG_DEBUG(OnlineLog(), "Settings read of user %d failed (%08X)", user, code);
}

// ---- write ----

ProfileWriteTask::ProfileWriteTask(int32_t user_index)
    : OnlineTask(kWriteTaskName),
      user(user_index),
      setting{},
      snapshot(settings_record_write(*settings_for_user(user_index))),
      xuid(user_slot_get(user_index)->xuid) {
  setting.source = k::kSettingSourceTitle;
  setting.user_index = static_cast<uint32_t>(user);
  setting.setting_id = kSettingsRecordSettingId;
  setting.data.type = k::kSettingTypeBinary;
  setting.data.binary.cbData = kSettingsRecordBytes;
  // The setting points into this task's own snapshot, so the task must stay alive and at its
  // address until the write completes.
  setting.data.binary.pbData = snapshot.data();
  profile_write_failed = 0;
  profile_write_failed_user = -1;
}

bool ProfileWriteTask::Step() {
  switch (step) {
    case 0: {
      // Checked before the call, which names only the user index and would put the snapshot into
      // whichever profile is there now.
      if (user_slot_get(user)->xuid != xuid) {
        TITLE_LOG_INFO(OnlineLog(), "Settings write of user %d dropped: another profile holds "
                       "the slot", user);
        return false;
      }
      const uint32_t answer =
          k::XUserWriteProfileSettings(static_cast<uint32_t>(user), 1, &setting, &overlapped);
      return task_await_call(this, answer);
    }
    case 1:
      settings_mark_stored(user);
      return false;
    default:
      return false;
  }
}

// Any failure, an immediate refusal as much as a failed file write, is offered for a retry.
// A write refused because another copy holds the user folder was announced once at start.
void ProfileWriteTask::Error(uint32_t code) {
  if (code != k::kErrorFolderInUse) {
    TITLE_LOG_WARN(OnlineLog(), "Settings write of user %d failed (%08X)", user, code);
  }
  // Set for a folder in use as well; only the log line is left out for that code.
  profile_write_failed = 1;
  profile_write_failed_user = user;
}

// ---- entry points ----

void settings_load_for_user(int32_t user) {
  task_queue_submit_b(new (std::nothrow) ProfileReadTask(user));
  task_queue_submit_b(achievement_list_task_create(user));
}

void settings_save_for_user(int32_t user) {
  // The snapshot is taken during this call, so settings changed afterwards need another save.
  task_queue_submit_b(new (std::nothrow) ProfileWriteTask(user));
}

}  // namespace title
