// Stand-ins for the front end's routines until they are built. When the front end lands its real
// routine, delete its stand-in here in the same commit.
#include "frontend/frontend_render.h"
#include "render/device/render_constants.h"

namespace title {

float composite_bloom_factor = kLevelHigh;

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

}  // namespace title

