// The profile and online layer's globals in the title's construction sequence: the user slots,
// two switches no routine reads, the leave command, and the two task queues.
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

extern TunableFlag online_unread_switch_a;
extern TunableFlag online_unread_switch_b;
extern CommandEntry session_cmd_leave;
// A tool for scripted runs (run_command): saves the current menu user's settings, as the
// end-of-game flow does.
extern CommandEntry settings_cmd_save;
// A tool for scripted runs: opens the system's sign-in screen, as the leaderboard page does for a
// player who is not signed in.
extern CommandEntry signin_cmd_show;

// Ends a running game with reason 3, else opens the start page.
void session_leave_command(int32_t argument);
void settings_save_command(int32_t argument);
void signin_show_command(int32_t argument);

InitializerBlock online_initializers();

}  // namespace title
