// The front end's 26 colours: each a four-float tunable {r, g, b, weight}, premultiplied into the
// colour block once per frame by frontend_update; every front-end drawing takes its colours from
// the block by entry number. Also the menu draw's own tunables, built in the same stretch.
#pragma once

#include <cstdint>

#include "foundation/global_construction.h"
#include "foundation/named_var.h"
#include "foundation/vector_types.h"
#include "render/frame/colour_block.h"

namespace title {

// Entries by role (the pages name further ones by number).
inline constexpr int32_t kColourPanel = 0;
inline constexpr int32_t kColourSelected = 1;
inline constexpr int32_t kColourText = 2;
inline constexpr int32_t kColourHighlight = 4;
inline constexpr int32_t kColourDim = 5;
inline constexpr int32_t kColourDisabledPanel = 8;
inline constexpr int32_t kColourDisabledText = 9;

// The block itself, its reset and its reader are the renderer's (render/frame/colour_block.h).
extern TunableVec4 frontend_colour_tunables[kFrontendColourCount];
// Colour k's default {r, g, b, weight} (k outside 0..25: black), readable before the tunables
// are built: what screens drawn outside the front end take to match it.
Vec4 frontend_colour_default(int32_t k);

// Menu-draw settings: the header panel and callback, the side bars, the row labels' text scale,
// the side bars' brightness.
extern TunableFlag header_enabled;
extern TunableFlag side_bars_enabled;
extern TunableFloat label_scale;
extern TunableFloat side_bar_brightness;

// frontend_update (declared with the other calls the flow makes, frontend/game_flow_pages.h)
// fills the block once per frame from these tunables.
// A colour with all four components times k (the pages' dimmed and pulsed copies).
inline Vec4 vec4_scaled(const Vec4& c, float k) { return {c.x * k, c.y * k, c.z * k, c.w * k}; }

// The colours and menu tunables, construction indexes 376 to 411.
InitializerBlock frontend_colour_initializers();

}  // namespace title
