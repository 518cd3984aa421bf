/*
 * Defines the layer's switches and command entries, and the numbered steps that construct them
 * together with the user slots, the friends board and the two task queues. online_initializers
 * hands out the step table, and each step sets up one global. The command entries bind names to
 * the three handlers at the end, which act on the session, the settings and the sign-in screen.
 */
#include "online/online_globals.h"

#include "foundation/global_families.h"
#include "online/friends_board.h"
#include "online/online_task.h"
#include "online/profile_tasks.h"
#include "online/session_link.h"
#include "online/user_slots.h"
#include "runtime/online/signin_ui.h"

namespace title {

TunableFlag online_unread_switch_a;
TunableFlag online_unread_switch_b;
CommandEntry session_cmd_leave;
CommandEntry settings_cmd_save;
CommandEntry signin_cmd_show;

namespace {

void user_slots_construct() {
  for (UserSlot& slot : user_slots) {
    slot.xuid = 0;
    slot.signin_state = 0;
    slot.awarded_achievements = 0;
    slot.signed_out_polls = 0;
    slot.name[0] = '\0';
    slot.platform_name[0] = '\0';
    for (int64_t& score : slot.best_online_score) score = 0;
  }
}
void unread_a_construct() { global_flag_tunable(online_unread_switch_a, "online_switch_a", true); }
void unread_b_construct() { global_flag_tunable(online_unread_switch_b, "online_switch_b", false); }
void leave_construct() {
  global_command_entry(session_cmd_leave, "session_cmd_leave", session_leave_command, 0);
}
void save_construct() {
  global_command_entry(settings_cmd_save, "settings_cmd_save", settings_save_command, 0);
}
void signin_show_construct() {
  global_command_entry(signin_cmd_show, "signin_cmd_show", signin_show_command, 0);
}
void friends_board_construct() { friends_board_init(&friends_board); }
// Construction links the list head to itself, so a task submitted before this step would drop out
// of the list without running. The exit routine deletes tasks still listed, without calling their
// Finish.
void queue_a_construct() {
  task_queue_construct(&task_queue_a);
  globals_atexit(task_queue_teardown, &task_queue_a);
}
void queue_b_construct() {
  task_queue_construct(&task_queue_b);
  globals_atexit(task_queue_teardown, &task_queue_b);
}

// Each number is the step's place in the title-wide construction sequence, shared with other
// layers, hence the gaps. A new global needs an entry here, or its construct function is not run
// from this table.
constexpr GlobalInitializer kInitializers[] = {
    {321, user_slots_construct}, {322, unread_a_construct}, {323, unread_b_construct},
    {324, leave_construct},      {336, queue_a_construct},  {337, queue_b_construct},
    {375, friends_board_construct},
    // The entries for scripted runs come after the title's own sequence.
    {436, save_construct},           {437, signin_show_construct},
};

}  // namespace

void session_leave_command(int32_t /*argument*/) { platform_return_to_start(); }

void settings_save_command(int32_t /*argument*/) {
  const int32_t user = session_link().current_user();
  // A negative index means there is no current user to save for; user 0 is saved then, so a
  // scripted run can save before a menu user is chosen.
  settings_save_for_user(user < 0 ? 0 : user);
}

void signin_show_command(int32_t /*argument*/) { zev::kernel::XShowSigninUI(1, 0); }

InitializerBlock online_initializers() { return kInitializers; }

}  // namespace title
