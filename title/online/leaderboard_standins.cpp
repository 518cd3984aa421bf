// Stand-ins for the profile layer's pages until they are built: labelled placeholders with the
// back handler the real page would have. Kept apart from the other stand-ins so that only a
// program with the front end links them. When a page lands, delete its stand-in here.
#include "frontend/pages/placeholder_page.h"
#include "online/leaderboard_pages.h"

namespace title {

namespace {
// Board 0..5 -> the string of its name (the mode names' order, 59..64).
constexpr int32_t kBoardTitles[6] = {61, 59, 60, 63, 62, 64};
}  // namespace

// A labelled placeholder until the online leaderboard page exists.
void menu_open_online_leaderboard(int32_t board, MenuHandler back_handler, uint8_t /*flag*/) {
  placeholder_page_open(board >= 0 && board < 6 ? kBoardTitles[board] : 4, back_handler);
}

}  // namespace title
