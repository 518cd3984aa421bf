// The colour block: the front end's 26 colours by entry number, premultiplied once per frame from
// the front end's colour tunables (frontend/menu/frontend_colours.h). Every front-end drawing and
// the game's in-field overlays (the edge markers) read it; it lives with the renderer so that the
// game objects, below the front end, read the same colours. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vector_types.h"

namespace title {

inline constexpr int32_t kFrontendColourCount = 26;

struct FrontendColourTable {
  Vec4 entries[kFrontendColourCount];
};

// The colour block the drawing reads; 1 in every component until the first update.
extern FrontendColourTable frontend_colour_block;

// Sets every component of the table to 1.
void frontend_state_init(FrontendColourTable* table);

// Entry k of the block (k outside 0..25 gives entry 0).
const Vec4* frontend_colour(int32_t k);

}  // namespace title
