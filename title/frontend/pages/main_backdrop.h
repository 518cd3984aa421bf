// The main menu's backdrop: a framed band, a glowing two-line heading, a banner strip and a
// square picture that pulse on their own rhythms. Every element has a switch and every place,
// size, rate and brightness is a registered variable (registered with the front end's globals),
// so the look can be tuned while the game runs.
#pragma once

#include "foundation/named_var.h"

namespace title {

extern TunableFlag menu_backdrop_panel;    // the band
extern TunableFlag menu_backdrop_title;    // the heading
extern TunableFlag menu_backdrop_strip;    // the banner strip
extern TunableFlag menu_backdrop_picture;  // the square picture
extern TunableFlag menu_backdrop_kind1;    // queue the pictures as single quads (kind 1)
extern TunableFlag main_menu_panel;        // a glowing line under the main menu's list
// The strip's left edge, top edge and height; strip_y is also the picture's base line.
extern TunableFloat strip_x;
extern TunableFloat strip_y;
extern TunableFloat strip_h;
// Brightness base + swing x cos(phase); the phase advances by rate per second.
extern TunableFloat strip_level_base;
extern TunableFloat strip_level_swing;
extern TunableFloat strip_rate;
// The picture's centre x, centre below strip_y, and size in picture units.
extern TunableFloat picture_x;
extern TunableFloat picture_dy;
extern TunableFloat picture_size;
extern TunableFloat picture_level_base;
extern TunableFloat picture_level_swing;
extern TunableFloat picture_rate;
// Radians of phase per unit of rate and second.
inline constexpr float kBannerPhaseScale = 1.0f;

// The phases, advanced on every backdrop draw and never wrapped.
extern float strip_phase;
extern float picture_phase;

// The main menu's page draw (also the backdrop of its save check): the backdrop, then the line
// under the list.
void main_menu_draw();
// The leaderboard list's draw outside a game; the pictures do not follow the fade.
void main_backdrop_draw();
// The heading's two lines centred on x around y, each with dimmer copies that make it glow.
void main_title_draw(float x, float y);

}  // namespace title
