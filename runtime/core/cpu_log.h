// The "cpu" log category of translated-code support (traps, unresolved calls, device registers):
// registered on first use, its id cached for the process.
#pragma once

#include <cstdint>

namespace zev::core {

uint16_t CpuLogCategory();

}  // namespace zev::core
