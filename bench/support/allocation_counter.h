// Every heap allocation of a benchmark process is counted (operator new is replaced in
// allocation_counter.cpp, linked into each benchmark), so a timed loop can report its share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench_support {

// Allocations since the process started.
uint64_t allocation_count();

// Called with the size of every allocation from now on (null: none); for finding where a counted
// allocation comes from. The observer must not allocate.
void set_allocation_observer(void (*observer)(std::size_t bytes));

}  // namespace bench_support
