// world-harness: the real program, whose per-frame game update is a stand-in world step (see
// harness_world_step.cpp) and whose scene commands (harness_scenes.cpp) fill the arena, for
// looking at the world objects before the session and spawning exist. Not installed.
#include "app/entry.h"
#include "app/stop_signals.h"

[[gnu::constructor(101)]] static void CatchStopSignalsFirst() { zev::CatchStopSignals(); }

int main(int argc, char** argv) { return zev::app_main(argc, argv); }
