// Every heap allocation of a process that links this counter is counted: malloc, calloc,
// realloc and the aligned forms are replaced (operator new reaches them), on every thread and
// from every library, so a timed loop or a whole game can report its share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench_support {

// Allocations since the process started (0 when counting_allocations() is false).
uint64_t allocation_count();

// False where the allocator cannot be replaced (the address and thread sanitizers bring their
// own): nothing is counted there.
bool counting_allocations();

// Called with the size of every allocation from now on (null: none), on the allocating thread;
// for finding where a counted allocation comes from. An allocation made inside the observer is
// counted but not observed again.
void set_allocation_observer(void (*observer)(std::size_t bytes));

}  // namespace bench_support
