// The title's construction sequence: every module's block of globals, built in the title's
// order before its main function runs. Each module declares its block in its own header; to add
// one, list its function in TitleInitializerBlocks (initializer_blocks.cpp).
#pragma once

#include <span>

#include "foundation/global_construction.h"

namespace title {

// Every block of the title, in any order (the sequence runs by index).
std::span<const InitializerBlock> TitleInitializerBlocks();

// Builds the title's globals (every block above), then calls the hook set by
// globals_set_built_hook, if any. Runs once per process: a second call does nothing and returns
// false.
bool globals_construct_title();
bool globals_title_constructed();

// The host's tools over the registry (set_var, run_command, the tunables page) start from here,
// on the title thread, once every variable exists. Null: no hook.
void globals_set_built_hook(void (*hook)());

}  // namespace title
