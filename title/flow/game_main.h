// The title's main function: the start-up sequence `game_init`, the frame loop and the shutdown.
// Everything here runs on the guest main thread.
#pragma once

#include <cstdint>

namespace title {

// `game_main_loop` until the host stops the title (at a frame boundary), then the shutdown: the
// online tasks, the poll thread, the particle workers and the audio threads, each ended and
// joined. Gives the exit code 0. The title's start routine (globals/title_start.h) calls it once
// every global is built.
int game_main_run(int argc, char** argv);

// The title's main function: `game_init`, then the frame loop for ever. Ignores its arguments.
// It never returns: when the host stops the title it leaves at the end of a frame by throwing
// TitleStopped, which only game_main_run catches.
[[noreturn]] void game_main_loop(int argc, char** argv);
struct TitleStopped {};

// The start-up sequence: the twenty steps in their order, each once, each traced by one debug
// line of the "title" category. No step reports to it; a step that cannot go on ends the process
// itself (disc-error screen, or a fatal start-up error).
void game_init();

// One frame of the main loop: the fourteen steps in their order. The present at its end paces
// the loop; nothing here sleeps or measures time.
void game_frame();

// The seed of the game's random generator for a tick count: 2 x ticks + 1, wrapping at 2^32, so
// it is always odd.
constexpr uint32_t game_seed_from_ticks(uint32_t ticks) { return ticks * 2u + 1u; }

// Ends start-up because `what` cannot be had: logs it and leaves the title through the system's
// image launch (status 1). Never returns.
[[noreturn]] void game_startup_failed(const char* what);

}  // namespace title
