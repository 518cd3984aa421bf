// Must not compile: the title reaches the runtime only through the console-service headers.
#include "runtime/logging/logging.h"

int title_boundary_probe_logging() { return 0; }
