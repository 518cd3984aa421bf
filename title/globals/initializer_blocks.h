// The blocks of the title's construction sequence, one per module's globals. To add a module's
// globals: give each initializer its index in the title's order, expose the block with a function
// below, and list that function in TitleInitializerBlocks (initializer_blocks.cpp).
#pragma once

#include <span>

#include "title/globals/global_construction.h"

namespace title {

// Every block of the title, in any order (the sequence runs by index).
std::span<const InitializerBlock> TitleInitializerBlocks();

// The game's random generator (index 212).
InitializerBlock random_generator_initializers();
// The presentation-interval option, the banner selector and its reload command (211, 213, 214).
InitializerBlock renderer_support_initializers();
// The renderer's variables (209, 210, 215 to 218, 221 to 255 and 260 to 271).
InitializerBlock renderer_initializers();
// The releases of the 26 shader programs on the orderly shutdown (272 to 297).
InitializerBlock shader_program_release_initializers();
// The registry's sentinel (index 432, after every variable linked through it).
InitializerBlock registry_head_initializers();

}  // namespace title
