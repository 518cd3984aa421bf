// Memory for world objects: a block is kept when its object goes and handed to the next object
// of that size; new blocks are cut from 1 MB chunks of the heap. A game makes and drops shots,
// enemies and markers every frame; this way a steady game reaches the heap only when a chunk runs
// out. Title thread only (objects are made and destroyed there). Address-sanitizer builds use the
// heap for every object, so a stale pointer to a destroyed object is still caught.
#pragma once

#include <cstddef>

namespace title {

// A block of at least `bytes` (aligned for any object); null when memory runs out.
void* object_memory_take(std::size_t bytes) noexcept;
// Gives back a block taken with the same `bytes`; null: nothing.
void object_memory_give(void* block, std::size_t bytes) noexcept;

}  // namespace title
