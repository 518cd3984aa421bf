// The main menu's backdrop: band, heading, banner strip and square picture around the list.
#pragma once

namespace title {

// The main menu's draw callback: the backdrop and a glowing line under the list.
void main_menu_draw();
// The backdrop alone: the leaderboard list's draw callback outside a game.
void main_backdrop_draw();

}  // namespace title
