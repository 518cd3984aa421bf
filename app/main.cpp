#include "app/entry.h"
#include "app/stop_signals.h"

// Before any other static object of the program is built: loading and static construction take
// long enough that a stop request sent right after the start would otherwise end the process
// by the signal's default action, with no status and no word in the log.
[[gnu::constructor(101)]] static void CatchStopSignalsFirst() { zev::CatchStopSignals(); }

int main(int argc, char** argv) { return zev::app_main(argc, argv); }
