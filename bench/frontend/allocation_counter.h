// Every allocation of the front end's benchmark process is counted (operator new is replaced in
// allocation_counter.cpp), so a frame's allocations can be read off.
#pragma once

#include <cstdint>

namespace frontend_bench {

// Allocations since the process started.
int64_t allocation_count();

}  // namespace frontend_bench
