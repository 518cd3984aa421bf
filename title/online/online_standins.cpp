// Stand-ins for the profile and online routines until they are built; each does nothing. When
// the subsystem lands its real routine, delete its stand-in here in the same commit.
#include "foundation/standin_report.h"
#include "online/platform_services.h"
#include "online/user_settings.h"

namespace title {

void platform_init() { standin_note("profiles and online services"); }
void online_init() { standin_note("profiles and online services"); }
void platform_pump_notifications() {}
void online_pump_queues() {}
void leaderboard_refresh() {}

// Every user has the default options until profiles load their records.
UserSettingsRecord& settings_for_user(int32_t user) {
  static UserSettingsRecord records[4] = {{kOptionDefaults}, {kOptionDefaults}, {kOptionDefaults},
                                          {kOptionDefaults}};
  return records[user < 0 ? 0 : (user > 3 ? 3 : user)];
}

}  // namespace title
