// The front end's registered globals that no single page owns: the debug commands (random high
// scores, two test pages, the unlock state), the switches and placement of the menu backdrop and
// the mode page's extra line, and the six anchors of the controls diagram on the help pages.
#pragma once

#include "foundation/global_construction.h"
#include "foundation/named_var.h"

namespace title {

extern CommandEntry hiscore_cmd_random_0;
extern CommandEntry hiscore_cmd_random_1;
extern CommandEntry hiscore_cmd_random_2;
extern CommandEntry menu_page_cmd_a;
extern CommandEntry menu_page_cmd_b;
extern CommandEntry unlock_cmd_2;
extern CommandEntry unlock_cmd_1;
extern CommandEntry unlock_cmd_0;

// The mode page prints one more line per item when set.
extern TunableFlag mode_page_extra_line;
// The menu backdrop's elements, each switchable, and the kind its pictures are queued as.
extern TunableFlag menu_backdrop_panel;
extern TunableFlag menu_backdrop_title;
extern TunableFlag menu_backdrop_strip;
extern TunableFlag main_menu_panel;
extern TunableFlag menu_backdrop_picture;
extern TunableFlag menu_backdrop_kind1;
// The banner strip: left and top edge (the top is also the picture's base), height, and its
// brightness base + swing x cos(phase) with the phase's speed.
extern TunableFloat strip_x;
extern TunableFloat strip_y;
extern TunableFloat strip_h;
extern TunableFloat strip_level_base;
extern TunableFloat strip_level_swing;
extern TunableFloat strip_rate;
// The square picture: centre x, centre below strip_y, brightness, size factor, swing, speed.
extern TunableFloat picture_x;
extern TunableFloat picture_dy;
extern TunableFloat picture_level_base;
extern TunableFloat picture_size;
extern TunableFloat picture_level_swing;
extern TunableFloat picture_rate;
// Where the controls diagram's six labels attach on the pad picture, in half picture sizes from
// its centre (x, y; the third component is unused).
inline constexpr int kControlsAnchorCount = 6;
extern TunableVec3 controls_anchors[kControlsAnchorCount];

// Test pages opened by command: a page that goes back to the mode selection, and one that makes
// user 0 the current user.
void menu_page_cmd_open_a(int32_t argument);
void menu_page_cmd_open_b(int32_t argument);

// Construction indexes 342 to 374.
InitializerBlock frontend_global_initializers();

}  // namespace title
