// Stand-ins for the profile and online routines until they are built; each does nothing. When
// the subsystem lands its real routine, delete its stand-in here in the same commit.
#include "online/platform_services.h"
#include "online/profile_tasks.h"

namespace title {

void leaderboard_refresh() {}

// No achievements yet: a settings load queues no listing.
OnlineTask* achievement_list_task_create(int32_t /*user*/) { return nullptr; }

// No session service yet: a game starts and ends with no online session.
void online_start_session(int32_t /*owner_pad*/, int32_t /*online*/) {}
void online_end_session(int32_t /*user*/) {}

}  // namespace title
