// Stand-ins for the front end's routines until they are built. When the front end lands its real
// routine, delete its stand-in here in the same commit.
#include "frontend/frontend_render.h"
#include "frontend/pages/main_backdrop.h"
#include "render/device/render_constants.h"

namespace title {

float composite_bloom_factor = kLevelHigh;

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

// Not among the front end's registered rows: a plain value until it has a row of its own.
TunableFloat banner_phase_scale{{}, 1.0f, 1.0f, 0.0f, 10.0f, 0.0f};

}  // namespace title
