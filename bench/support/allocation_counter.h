// Every heap allocation of a benchmark process is counted (operator new is replaced in
// allocation_counter.cpp, linked into each benchmark), so a timed loop can report its share.
#pragma once

#include <cstdint>

namespace bench_support {

// Allocations since the process started.
uint64_t allocation_count();

}  // namespace bench_support
