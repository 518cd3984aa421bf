// The front end as the renderer sees it: the current page the frame draws, and the front-end
// state the composite and the paragraphs read.
#pragma once

#include "foundation/vector_types.h"

namespace title {

// The current page: the text line pair, the panel fills and the front-end glow pair (held open
// by the scene pass), and its screen rectangles.
void frontend_render();
// The open page: header, item list, title, the page's item drawing and draw callback, and the
// current user's name. Sets layout_y from its base line and moves it block by block.
void menu_draw();
// Multiplies both bloom weights of the composite; the front end's state.
extern float composite_bloom_factor;
// r, g, b, a of the words a paragraph puts between '[' and ']'; the front end's state, read at
// each '['.
extern Vec4 frontend_highlight_colour;

}  // namespace title
