// The start routine the title image's entry resolves to: the C runtime's start of the title, at
// the top of the title's layers, since it builds every layer's globals before the game runs.
#pragma once

namespace title {

// Builds every global of the title in order, builds argc and argv from the command line and runs
// the title's main function (`game_main_run`). Comes back only when the host stops the title (at
// a frame boundary), after the poll thread has been stopped; gives the exit code 0.
int title_start_routine();

}  // namespace title
