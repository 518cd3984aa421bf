// Player profiles and online services: their start-up and the per-frame pumps the title's main
// loop runs, in the loop's order.
#pragma once

namespace title {

// Start-up: the user slots, the notification listener, online start-up and a first sign-in poll.
void platform_init();
// Start-up: the handle closer and both task-queue workers.
void online_init();

// Per frame: the sign-in poll, then at most one system notification.
void platform_pump_notifications();
// Per frame: task queue A, then queue B.
void online_pump_queues();
// Per frame: starts a pending leaderboard read when the current user is signed in online.
void leaderboard_refresh();

}  // namespace title
