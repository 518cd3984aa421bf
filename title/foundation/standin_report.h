// Start-up steps whose subsystem is not built yet call stand-ins that do nothing. Each such
// stand-in names its subsystem here at its first call, so the start-up log can say once which
// subsystems are missing. A subsystem's real routines never call this.
#pragma once

#include <string>

namespace title {

// Records the subsystem (once; later calls with the same name do nothing). Title thread.
void standin_note(const char* subsystem);
// The recorded subsystems in the order they were first noted, joined with ", "; empty when none.
std::string standin_subsystems();
// Forgets every note (tests).
void standin_reset();

}  // namespace title
