// The main menu's backdrop: a framed band, a glowing two-line heading, a banner strip and a
// square picture that pulse on their own rhythms. Every element has a switch and every place,
// size, rate and brightness is a registered variable, so the look can be tuned while the game
// runs.
#pragma once

#include "frontend/frontend_globals.h"

namespace title {

// The switches and settings are registered variables (frontend/frontend_globals.h).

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
