// The front end as the frame sees it: the current page the frame draws.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// The current page: the text line pair, the panel fills and the front-end glow pair (held open
// by the scene pass), and its screen rectangles.
void frontend_render();
// The open page: header, item list, title, the page's item drawing and draw callback, and the
// current user's name. Sets layout_y from its base line and moves it block by block.
void menu_draw();

}  // namespace title
