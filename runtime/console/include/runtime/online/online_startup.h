// Start-up of the network stack and the online layer. The online services are the local
// service, which needs no start: both calls only answer success.
#pragma once

#include <cstdint>

namespace zev::kernel {

// The late-bound network start; answers 0.
uint32_t xam_call_late_bound_export(uint32_t argument);
// Answers 0.
uint32_t XOnlineStartup();

}  // namespace zev::kernel
