// The music-player poll thread: it asks the console whether the title controls the background
// music and stores the answer in `title_music_control`, which the audio update reads once per
// frame, then sleeps until the player says the answer may have changed (or a guard period has
// passed). It is the only thread the game code starts by itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/kernel/threads.h"

namespace title {

// 1 while the title controls background-music playback (also when the console cannot answer),
// 0 while the console's music player plays the user's own music. Written only by the poll
// thread, read by the title thread: an atomic word, so a read never tears or races.
extern std::atomic<int32_t> title_music_control;

// The longest the thread sleeps without news from the player: a change nobody announces (a
// stale word) is still corrected within it. A wake per period, where polling cost 50 a second.
inline constexpr uint32_t kMusicPollGuardMs = 1000;
// How long the orderly stop waits for the thread to leave (it leaves within one query).
inline constexpr uint32_t kMusicPollStopWaitMs = 2000;

// Thread entry: asks at once, then again on each change of the player's answer (its change
// word, XMPControlChanges) and at least every kMusicPollGuardMs, on whatever core is free; a
// failed query counts as 1. It runs until the process ends, or until music_control_thread_stop
// wakes it to leave on the orderly shutdown path. Ignores its parameter.
uint32_t music_control_poll_thread(void* parameter);

// Start-up step: starts the poll thread at once (no attributes, default stack, parameter 0) and
// closes its handle. A thread that cannot be created is logged and the word keeps its value.
// True when the thread runs. A thread that a stop gave up on and that has not left yet is kept
// (it polls on), never joined by a second one. `create` is the console's CreateThread, or a stand-in in tests.
using CreateThreadRoutine = decltype(&zev::kernel::CreateThread);
bool music_control_thread_start(CreateThreadRoutine create = &zev::kernel::CreateThread);

// Orderly shutdown: wakes a running poll thread to leave and waits until it has (at most one
// query), at most limit_ms; then it gives up with a warning and returns false, and the thread
// leaves whenever it is next let run. True at once when none runs. The thread may be started
// again afterwards.
bool music_control_thread_stop(uint32_t limit_ms = kMusicPollStopWaitMs);

}  // namespace title
