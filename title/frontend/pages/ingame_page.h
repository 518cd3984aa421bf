// The in-game page: a page without items or input whose drawing is the scoreboard over the game
// (score, comparison value, the mode's status block and award line for one side; a row per side
// in versus). Pages opened over a running game draw it as their backdrop.
#pragma once

namespace title {

// Opens the in-game page (page 0, no items, no handlers, no title).
void menu_open_ingame_page();
// The scoreboard of the current game, read afresh each frame.
void ingame_page_draw();
// The same drawing, as the draw callback of pages opened over a running game.
void ingame_backdrop_draw();

}  // namespace title
