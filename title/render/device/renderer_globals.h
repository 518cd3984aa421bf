// The renderer's globals in the title's construction sequence.
#pragma once

#include "foundation/global_construction.h"

namespace title {

// The renderer's variables (209, 210, 215 to 218, 221 to 255 and 260 to 271).
InitializerBlock renderer_initializers();
// The presentation-interval option, the banner selector and its reload command (211, 213, 214).
InitializerBlock renderer_support_initializers();

}  // namespace title
