// The op-class registry: opcode -> op class for every class of the graph core and the class
// libraries (sources, channels, nodes, kernel ops), above all of them. Programs are built
// with its lookup, `op_class_lookup()`.
#pragma once

#include <cstdint>

#include "audio/graph/audio_op.h"

namespace title {

// The class registered for an opcode, or null when none is built.
const OpClassInfo* op_class_find(uint32_t opcode);
// Registers an opcode's class; a null factory puts back the engine's own class, or none. The
// engine's classes register themselves at first use; tests and --test-ops add the test classes
// (the sample player's over the probe's row).
void op_class_register(uint32_t opcode, OpFactory construct, uint32_t host_size);
// Takes an opcode's class out, so a test can show how an image naming an unbuilt class is
// refused; a null registration puts the engine's own class back.
void op_class_remove(uint32_t opcode);
// Whether an opcode's class is built: the image validator's test.
bool op_class_built(uint32_t opcode);
// The two lookups above, as the program builder takes them.
OpClassLookup op_class_lookup();

}  // namespace title
