// The construction of the title's globals: one explicit sequence of initializers, run on the
// title thread before the title's main function, and the exit list that the initializers fill
// with the routines tearing their globals down.
//
// Every initializer has an index, its position in the title's order; an initializer may read
// whatever an initializer of a lower index built. Each module's globals form one block of
// initializers (the title's list is in globals/initializer_blocks.cpp); blocks may be listed in any
// order, the sequence always runs by index. Nothing here depends on C++ static-initialisation
// order: the globals are zero-filled storage until their initializer runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace title {

struct GlobalInitializer {
  uint16_t index;        // position in the title's order
  void (*construct)();   // builds the global(s) and registers at most one exit routine, last
};

using InitializerBlock = std::span<const GlobalInitializer>;

// The walk over all blocks: every initializer once, in ascending index order. None, with a log
// line, when two initializers share an index or one is null: the order would be ambiguous.
std::optional<std::vector<GlobalInitializer>> globals_sequence(
    std::span<const InitializerBlock> blocks);

// Runs the walk of globals_sequence on the calling thread. Returns false, running nothing, when
// the order is ambiguous.
bool globals_construct(std::span<const InitializerBlock> blocks);

// An exit routine with the object it tears down.
using ExitRoutine = void (*)(void* object);

// The title's `atexit`: appends the routine to the exit list; returns 0.
int globals_atexit(ExitRoutine routine, void* object);
size_t globals_exit_count();

// The exit sequence: runs the registered routines last registered first and empties the list.
// The shutdown path calls it only after every title thread has been stopped and joined.
void globals_run_exit_routines();

}  // namespace title
