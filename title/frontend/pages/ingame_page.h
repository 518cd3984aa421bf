// The in-game page: no items, no input, the scoreboard drawn over the game scene; its drawing is
// also the backdrop of the pages opened over a running game.
#pragma once

namespace title {

void menu_open_ingame_page();
void ingame_page_draw();
// The same drawing, as the draw callback of pages over a running game.
void ingame_backdrop_draw();

}  // namespace title
