/*
 * Keeps the four user slots in step with the platform's sign-in by polling XUIDs and names
 * whenever notifications are pumped. A poll keeps a slot, gives it a new name or rebuilds it; a
 * rebuild also resets the user's settings, asks for a load if they are signed in, and may end the
 * game or open the start page through session_link. platform_init has to run before the pump,
 * which reads the listener created there. The two on-live queries answer from the state the polls
 * left in the slots.
 */
#include "online/user_slots.h"

#include <cstdio>
#include <cstring>

#include "strings/string_slots.h"
#include "online/online_log.h"
#include "online/settings_record.h"
#include "online/profile_tasks.h"
#include "online/session_link.h"
#include "runtime/online/notify.h"
#include "runtime/online/online_startup.h"
#include "runtime/online/users.h"

namespace title {

namespace k = zev::kernel;

UserSlot user_slots[4];
uint8_t system_ui_shown = 0;
HandleWord notify_listener = 0;

namespace {

// The default name: kDefaultPlayerName, then the user number.
constexpr const char* kDefaultNameFormat = "%s %d";
constexpr uint64_t kNotifyAreas = 3;

int32_t signin_state_of(uint32_t user) {
  const uint32_t state = k::XUserGetSigninState(user);
  return state == 1 || state == 2 ? static_cast<int32_t>(state) : 0;
}

void copy_name(char out[16], const char* in) {
  const size_t n = strnlen(in, 15);
  std::memcpy(out, in, n);
  out[n] = '\0';
}

void slot_rebuild(int32_t u, uint64_t new_xuid, const char* new_name) {
  UserSlot& slot = user_slots[u];
  // Clearing the whole slot keeps the previous user's achievements, scores and poll count from
  // passing to the new one.
  slot = UserSlot{};
  slot.xuid = new_xuid;
  copy_name(slot.name, new_name);
  copy_name(slot.platform_name, new_name);
  // Only the shown name takes the default. platform_name stays empty, so a later poll that does
  // get a name sees a difference and takes it.
  if (slot.name[0] == '\0') user_default_name(u, slot.name);
  const int32_t state = signin_state_of(static_cast<uint32_t>(u));
  slot.signin_state = state;
  const SessionLink& game = session_link();
  // During a game only the owner's slot matters: a change to another user's slot leaves the game
  // running, even if that is the current user.
  if (game.in_game() != 0) {
    if (u == game.owner()) game.end_signed_out();
  } else if (u == game.current_user()) {
    game.open_start_page();
  }
  // The reset comes before the load, since a reset after it could wipe the loaded record.
  settings_reset(u);
  if (state == 1 || state == 2) settings_load_for_user(u);
  TITLE_LOG_INFO(OnlineLog(), "User %d is now '%s' (state %d)", u, slot.name, state);
}

// A profile renamed while signed in keeps its XUID: the slot takes the new name and keeps
// everything else, so the player stays signed in and on their page. A failed or empty answer
// says nothing about the name, so the slot keeps the one it has.
void take_new_name(int32_t u, UserSlot& slot) {
  char name[16] = {};
  if (k::XUserGetName(static_cast<uint32_t>(u), name, sizeof name) < 0 || name[0] == '\0') return;
  name[15] = '\0';
  if (std::strncmp(name, slot.platform_name, 16) == 0) return;
  copy_name(slot.name, name);
  copy_name(slot.platform_name, name);
  TITLE_LOG_INFO(OnlineLog(), "User %d is renamed '%s'", u, slot.name);
}

void poll_user(int32_t u) {
  UserSlot& slot = user_slots[u];
  uint64_t new_xuid = 0;
  // A failed query counts as no XUID, so it goes through the signed-out count below and does not
  // empty the slot at once.
  if (k::XUserGetXUID(static_cast<uint32_t>(u), &new_xuid) != 0) new_xuid = 0;
  // Read before the comparison, so a move between local and online is seen under an unchanged
  // XUID. Without an XUID the old state stays while the slot waits.
  if (new_xuid != 0) slot.signin_state = signin_state_of(static_cast<uint32_t>(u));
  // An empty slot with nobody signed in matches too (0 == 0), so it is not rebuilt on every poll.
  if (new_xuid == slot.xuid) {
    slot.signed_out_polls = 0;
    if (new_xuid != 0) take_new_name(u, slot);
    return;
  }
  char new_name[16] = {};
  if (new_xuid != 0 && k::XUserGetName(static_cast<uint32_t>(u), new_name, sizeof new_name) < 0) {
    new_name[0] = '\0';
  }
  if (slot.xuid != 0) {
    if (new_xuid != 0) {
      // The same profile under a new XUID keeps its slot; an empty name proves nothing, since a
      // failed name query gives one for any profile.
      if (new_name[0] != '\0' && std::strncmp(new_name, slot.platform_name, 16) == 0) {
        slot.xuid = new_xuid;
        slot.signed_out_polls = 0;
        return;
      }
    } else if (++slot.signed_out_polls < kSignedOutPollLimit) {
      return;
    }
  }
  slot_rebuild(u, new_xuid, new_name);
}

}  // namespace

UserSlot* user_slot_get(int32_t user) {
  return user >= 0 && user <= 3 ? &user_slots[user] : &user_slots[0];
}

void user_default_name(int32_t user, char out[16]) {
  const char* base = strings_get(StringId::kDefaultPlayerName);
  char text[64];
  if (base[0] == '\0') {
    std::snprintf(text, sizeof text, "%d", user + 1);
  } else {
    std::snprintf(text, sizeof text, kDefaultNameFormat, base, user + 1);
  }
  copy_name(out, text);
}

void platform_init() {
  k::xam_call_late_bound_export(0);
  k::XOnlineStartup();
  notify_listener = k::XNotifyCreateListener(kNotifyAreas);
  for (int32_t u = 0; u < 4; ++u) {
    // The poll leaves a slot alone when nobody is signed in, so its default name has to be set
    // here.
    user_default_name(u, user_slots[u].name);
    settings_reset(u);
  }
  platform_poll_signin();
}

void platform_poll_signin() {
  for (int32_t u = 0; u < 4; ++u) poll_user(u);
}

void platform_pump_notifications() {
  platform_poll_signin();
  uint32_t id = 0;
  uint32_t param = 0;
  // At most one notification is taken per call; one with another id is used up and leaves the flag
  // as it was.
  if (k::XNotifyGetNext(notify_listener, 0, &id, &param) != 0 && id == kNotificationSystemUi) {
    system_ui_shown = param != 0 ? 1 : 0;
    TITLE_LOG_DEBUG(OnlineLog(), "System screen %s", system_ui_shown != 0 ? "shown" : "closed");
  }
}

uint8_t platform_is_system_ui_shown() { return system_ui_shown; }

bool user_current_on_live() {
  const int32_t user = session_link().current_user();
  // The -1 test is needed because user_slot_get(-1) returns slot 0, which would answer with user
  // 0's state.
  return user != -1 && user_slot_get(user)->signin_state == 2;
}

bool user_owner_on_live() {
  const int32_t owner = session_link().owner();
  return owner != -1 && user_slot_get(owner)->signin_state == 2;
}

void platform_return_to_start() {
  const SessionLink& game = session_link();
  if (game.in_game() != 0) {
    game.end_signed_out();
  } else {
    game.open_start_page();
  }
}

}  // namespace title
