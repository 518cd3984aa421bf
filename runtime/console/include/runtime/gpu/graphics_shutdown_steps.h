// The title's part of the graphics step of the orderly shutdown: what it made on the device is
// released by steps it registers here, run newest first (the order of exit routines) on the thread
// that created the device as that thread ends, while the device and its GL context still exist.
// The hard exit runs none of them.
#pragma once

#include <cstdint>
#include <functional>

namespace zev::gpu {

// Any thread. Gives the step's id (never 0).
uint64_t AddGraphicsShutdownStep(std::function<void()> step);
// Any thread. An unknown id is ignored.
void RemoveGraphicsShutdownStep(uint64_t id);

}  // namespace zev::gpu
