// A stop request (SIGTERM, SIGINT) at any time of the run. Once the first frame is presented it
// is a quit event, handled like closing the window. Before that the start-up may be anywhere
// (reading files, building the runtime, launching the title), so waiting for the event loop would
// leave the request unheard for as long as that takes: the run ends there and then, with status
// 1 and a log line.
#pragma once

#include <functional>

namespace zev {

// Takes over both signals, noting each request until the watcher runs; a SIGINT the program was
// started with ignored stays ignored. Only the program calls it (as early as it can); the window
// system then leaves the signals to us. Safe to call again.
void CatchStopSignals();
// Starts acting on the requests (catching the signals first when that has not been done).
void WatchStopSignals();
// The first frame is presented: from now on a stop request is a quit event.
void StartUpFinished();
// What wakes the event loop once a quit event is queued (none: nothing; the loop sees it at its
// next look). Any thread.
void SetStopSignalWake(std::function<void()> wake);
// The orderly end of the run: the watcher stops and is joined; later requests are only noted.
void StopWatchingStopSignals();

}  // namespace zev
