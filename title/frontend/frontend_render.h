// The front end's drawing of the open page. The frame's entry, frontend_render, is in
// game_flow_pages.h with the rest of what the game flow calls.
#pragma once

#include "foundation/vector_types.h"
#include "frontend/game_flow_pages.h"

namespace title {

// The open page: header, item list, title, the page's item drawing and draw callback, and the
// current user's name. Sets layout_y from its base line and moves it block by block.
void menu_draw();

}  // namespace title
