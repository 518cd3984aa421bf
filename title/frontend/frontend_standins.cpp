// Stand-ins for the front end's routines until they are built. When the front end lands its real
// routine, delete its stand-in here in the same commit.
#include "frontend/frontend_render.h"
#include "render/device/render_constants.h"

namespace title {

float composite_bloom_factor = kLevelHigh;

Vec4 frontend_highlight_colour{1.0f, 0.8f, 0.2f, 1.0f};

}  // namespace title

// The pages the game flow opens, until the front end lands them: each opens an empty page, so the
// page trace still shows where the flow went.
#include "frontend/game_flow_pages.h"

namespace title {

JoinSlot join_slots[kJoinSlotCount] = {};
int32_t selected_game_entry = 0;
int32_t competitive = 0;

}  // namespace title
