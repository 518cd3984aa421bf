// The front end as the frame draws it: the current page, and the front-end state the composite
// reads.
#pragma once

namespace title {

// The current page: the text line pair, the panel fills and the front-end glow pair (held open
// by the scene pass), and its screen rectangles.
void frontend_render();
// Multiplies both bloom weights of the composite; the front end's state.
extern float composite_bloom_factor;

}  // namespace title
