// Must compile: the shell sees both the runtime and the title.
#include "runtime/cvar/runtime_flags.h"
#include "runtime/logging/logging.h"

bool shell_boundary_probe() { return cvars::frame_pacing; }
