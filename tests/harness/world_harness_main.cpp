// world-harness: the real program with a test front end that starts a game on Start (see
// harness_front_end.cpp) and scene commands (harness_scenes.cpp) that fill the arena, for looking
// at the world objects and the game flow. Not installed.
#include "app/entry.h"
#include "app/stop_signals.h"
#include "tests/harness/harness_scenes.h"

[[gnu::constructor(101)]] static void CatchStopSignalsFirst() { zev::CatchStopSignals(); }
[[gnu::constructor(102)]] static void InstallFrontEnd() { harness::front_end_install(); }

int main(int argc, char** argv) { return zev::app_main(argc, argv); }
