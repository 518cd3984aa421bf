// The renderer's globals in the title's construction sequence.
#pragma once

#include "foundation/global_construction.h"

namespace title {

// The renderer's variables (209, 210, 215 to 218, 221 to 255 and 260 to 271).
InitializerBlock renderer_initializers();
// The presentation-interval option, the banner selector and its reload command (211, 213, 214).
InitializerBlock renderer_support_initializers();

// Puts every value of the block back to its default, from the same rows its initializers build
// from: `value` and `default_value` of each flag, number and colour (command entries have none).
// Names, ranges and registry links are left as they are and no exit routine is added, so it
// serves with or without the registry built (tests and tools that run the renderer alone).
void renderer_globals_reset();
// The same for the renderer-support block: the presentation option and the banner selector.
void renderer_support_globals_reset();

}  // namespace title
