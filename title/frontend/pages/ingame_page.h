// The in-game page: a page without items or input whose drawing is the scoreboard over the game
// (score, comparison value, the mode's status block and award line for one side; a row per side
// in versus). Pages opened over a running game draw it as their backdrop.
#pragma once

namespace title {

// The in-game scoreboard's drawing (ingame_page_draw, frontend/game_flow_pages.h) as the draw
// callback of pages opened over a running game.
void ingame_backdrop_draw();

}  // namespace title
