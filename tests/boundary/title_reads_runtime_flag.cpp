// Must not compile: the runtime's flags are not the title's to read.
#include "runtime/kernel/files.h"

bool title_boundary_probe_flag() { return cvars::frame_pacing; }
