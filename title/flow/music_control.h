// The music-player poll thread: every 20 ms it asks the console whether the title controls the
// background music and stores the answer in `title_music_control`, which the audio update reads
// once per frame. It is the only thread the game code starts by itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/kernel/threads.h"

namespace title {

// 1 while the title controls background-music playback (also when the console cannot answer),
// 0 while the console's music player plays the user's own music. Written only by the poll
// thread, read by the title thread: an atomic word, so a read never tears or races.
extern std::atomic<int32_t> title_music_control;

// The poll period.
inline constexpr uint32_t kMusicPollPeriodMs = 20;

// Thread entry: polls every kMusicPollPeriodMs on whatever core is free; a failed query counts
// as 1. It runs until the process ends, or until music_control_thread_stop wakes it to leave on
// the orderly shutdown path. Ignores its parameter.
uint32_t music_control_poll_thread(void* parameter);

// Start-up step: starts the poll thread at once (no attributes, default stack, parameter 0) and
// closes its handle. A thread that cannot be created is logged and the word keeps its value.
// True when the thread runs. `create` is the console's CreateThread, or a stand-in in tests.
using CreateThreadRoutine = decltype(&zev::kernel::CreateThread);
bool music_control_thread_start(CreateThreadRoutine create = &zev::kernel::CreateThread);

// Orderly shutdown: wakes a running poll thread to leave and waits until it has (at most one
// query; given up with a warning after two seconds). Nothing to do when none runs; the thread may be started again afterwards.
void music_control_thread_stop();

}  // namespace title
