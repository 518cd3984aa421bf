// Player profiles and online services: their start-up and the per-frame pumps the title's main
// loop runs, in the loop's order.
#pragma once

#include <cstdint>

namespace title {

// Start-up: the user slots, the notification listener, online start-up and a first sign-in poll.
void platform_init();
// Start-up: the handle closer and both task-queue workers, each a new thread with its own state;
// does nothing while they run (until online_shutdown).
void online_init();

// Per frame: the sign-in poll, then at most one system notification.
void platform_pump_notifications();
// Per frame: task queue A, then queue B.
void online_pump_queues();
// Per frame: starts a pending leaderboard read when the current user is signed in online.
void leaderboard_refresh();

// The title stopped (the window closed): pumps queue B until its profile writes are done, for at
// most kOnlineCloseDrainMs, then stops the queue workers and the handle closer, waiting a bounded
// time for them. The drain and the waits together stay well inside the host's grace for the
// whole title (2.4 s), which the audio and world shutdowns share.
inline constexpr uint32_t kOnlineCloseDrainMs = 1200;
void online_close();

// Queues the start of the online game session for the owner and the game's other pads (online
// flag 0 or 1); no result.
void online_start_session(int32_t owner_pad, int32_t online);
// Queues the end of the online game session.
void online_end_session(int32_t user);
// Queues the write of the score to the current game mode's leaderboard; nothing for a mode
// without a board. The user is not used: the session's owner writes.
void online_post_score(int32_t user, int64_t score);

}  // namespace title
