// The four user slots: who is signed in on each console user index, how, and the name to show;
// the per-frame sign-in poll and the one system notification a frame.
#pragma once

#include <cstdint>

#include "foundation/sync_wrappers.h"
#include "online/platform_services.h"

namespace title {

struct UserSlot {
  uint64_t xuid;
  int32_t signin_state;  // 0 none, 1 local, 2 online
  char name[16];           // the name to show
  char platform_name[16];  // the gamer name as the platform gave it
  uint32_t awarded_achievements;
  int64_t best_online_score[6];
  int32_t signed_out_polls;
};

// Polls without an XUID that a slot survives; the next one rebuilds it.
inline constexpr int32_t kSignedOutPollLimit = 120;
// The notification of a system screen over the title.
inline constexpr uint32_t kNotificationSystemUi = 9;

extern UserSlot user_slots[4];
extern uint8_t system_ui_shown;
extern HandleWord notify_listener;

// The slot of a user index; outside 0..3, slot 0.
UserSlot* user_slot_get(int32_t user);
// The default name of user index u: kDefaultPlayerName with the user number u + 1, 15 characters
// at most.
void user_default_name(int32_t user, char out[16]);

void platform_poll_signin();
uint8_t platform_is_system_ui_shown();
bool user_current_on_live();
bool user_owner_on_live();
// Ends a running game as its owner's sign-out, else opens the start page (session_link.h).
void platform_return_to_start();

}  // namespace title
